// CEvents: SDL's events for a program that waits for its input, turned into
// plain SEvent records that code without SDL can act on. The window program
// polls through CInput instead; this is the viewer's way in.
#pragma once

union SDL_Event;

enum class EEventKind {
    None,        // an event nobody acts on
    Quit,        // the window was closed, or SIGINT / SIGTERM arrived
    Key,         // a key went down (or repeats while held)
    MouseMove,   // the pointer moved inside the window
    MouseLeave,  // the pointer left the window
    Resized,     // the window's size changed
    Exposed,     // part of the window must be drawn again
};

enum class EKey {
    Other,      // none of the below
    Character,  // a key that types one printable ASCII character: see SEvent::character
    Escape,
    Left,
    Right,
};

struct SEvent {
    EEventKind kind = EEventKind::None;
    EKey key = EKey::Other;
    // For EKey::Character: the key's unshifted character as the keyboard layout
    // names it ('a', '.', '=', ' '); the keypad's plus and minus give '+' and '-'.
    char character = '\0';
    bool shift = false;   // either Shift key held
    bool repeat = false;  // the key is held and repeats
    int x = 0;            // MouseMove: the pointer in window pixels
    int y = 0;
    int width = 0;  // Resized: the new size in window units
    int height = 0;
};

// One SDL event in those terms.
SEvent TranslateEvent(const SDL_Event& event);

class CEvents {
public:
    // Waits at most timeoutMs (-1: without limit, 0: only looks) for the next
    // event and translates it; false when none came in that time. Call only
    // between CCanvas::Init and CCanvas::Close.
    bool Wait(SEvent& event, int timeoutMs);
};
