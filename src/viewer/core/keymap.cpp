#include "viewer/core/keymap.h"

namespace {

EAction ForCharacter(char c, bool shift) {
    switch (c) {
        case ' ': return EAction::TogglePause;
        case '.': return EAction::StepForward;
        case ',': return EAction::StepBack;
        // '+' is Shift and '=' on many layouts; either way the key says '='.
        case '+':
        case '=': return EAction::Faster;
        case '-': return EAction::Slower;
        case ']': return EAction::ThresholdUp;
        case '[': return EAction::ThresholdDown;
        case 'r': return shift ? EAction::RestartSameSeed : EAction::RestartNextSeed;
        case 's': return EAction::Save;
        case 'q': return EAction::Quit;
        default: return EAction::None;
    }
}

bool Repeats(EAction action) {
    return action != EAction::TogglePause && action != EAction::RestartNextSeed &&
           action != EAction::RestartSameSeed && action != EAction::Save;
}

}  // namespace

EAction ActionFor(const SEvent& event) {
    if (event.kind != EEventKind::Key) return EAction::None;
    EAction action = EAction::None;
    switch (event.key) {
        case EKey::Escape: action = EAction::Quit; break;
        case EKey::Left: action = EAction::StepBack; break;
        case EKey::Right: action = EAction::StepForward; break;
        case EKey::Character: action = ForCharacter(event.character, event.shift); break;
        case EKey::Other: break;
    }
    if (event.repeat && !Repeats(action)) return EAction::None;
    return action;
}
