// One whole run of the model without a window or sleep: the frames the window
// would make for a given start second, in the same order and with the same rand
// draws, so every statistics line and every picture comes out as the window's.
#pragma once

#include "model.h"
#include "start_time.h"

// What a frame of the window does, seen from outside. Frame numbers count from
// 1, one per statistics line.
class CRunObserver {
public:
    virtual ~CRunObserver() = default;
    // After the frame's evaluation pass, before anything moves: the line the
    // window prints now. Return false to stop the run here (an interrupt).
    virtual bool OnPass(int frame, const Evaluation& pass) = 0;
    // After the frame's relocation attempt: grid now holds the picture that the
    // window presents at the end of this frame.
    virtual void OnPresented(int frame, bool moved) = 0;
};

struct RunOutcome {
    int frames = 0;             // statistics lines printed
    bool converged = false;     // the last pass found nobody unhappy
    bool interrupted = false;   // an observer stopped it
    Evaluation lastPass{0.0f, 0};
    // Pictures presented: every frame draws but a converging or interrupted one.
    int Presented() const { return converged || interrupted ? frames - 1 : frames; }
};

// Reseeds rand with seed, sets the model up and runs frames until a pass finds
// nobody unhappy or maxFrames lines have been made. Works on the model's global
// grid and content, which it leaves as the run ended. observer may be null, which
// is the fast path used by ensembles.
RunOutcome RunModel(Seed seed, int maxFrames, CRunObserver* observer);
