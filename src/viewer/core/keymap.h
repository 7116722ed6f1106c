// What each key does in the viewer (README, "Viewer").
#pragma once

#include "gfx/events.h"

enum class EAction {
    None,
    TogglePause,
    StepForward,
    StepBack,
    Faster,
    Slower,
    ThresholdUp,
    ThresholdDown,
    RestartNextSeed,
    RestartSameSeed,
    Save,
    Quit,
};

// The action of a key event; None for any other event and for unbound keys.
// Keys held down repeat the steps, speed and threshold; a held Space, R or S
// acts once.
EAction ActionFor(const SEvent& event);
