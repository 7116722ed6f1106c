#include "gfx/events.h"

#include "gfx/sdl.h"

namespace {

constexpr char FIRST_PRINTABLE = ' ';
constexpr char LAST_PRINTABLE = '~';

SEvent KeyEvent(const SDL_KeyboardEvent& key) {
    SEvent result;
    result.kind = EEventKind::Key;
    result.shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    result.repeat = key.repeat != 0;
    const SDL_Keycode code = key.keysym.sym;
    switch (code) {
        case SDLK_ESCAPE: result.key = EKey::Escape; return result;
        case SDLK_LEFT: result.key = EKey::Left; return result;
        case SDLK_RIGHT: result.key = EKey::Right; return result;
        case SDLK_KP_PLUS: result.key = EKey::Character; result.character = '+'; return result;
        case SDLK_KP_MINUS: result.key = EKey::Character; result.character = '-'; return result;
        default: break;
    }
    // SDL names the keys that type a character by that character's code.
    if (code >= FIRST_PRINTABLE && code <= LAST_PRINTABLE) {
        result.key = EKey::Character;
        result.character = static_cast<char>(code);
    }
    return result;
}

SEvent WindowEvent(const SDL_WindowEvent& window) {
    SEvent result;
    switch (window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            result.kind = EEventKind::Resized;
            result.width = window.data1;
            result.height = window.data2;
            break;
        case SDL_WINDOWEVENT_EXPOSED: result.kind = EEventKind::Exposed; break;
        case SDL_WINDOWEVENT_LEAVE: result.kind = EEventKind::MouseLeave; break;
        default: break;
    }
    return result;
}

}  // namespace

SEvent TranslateEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: {
            SEvent result;
            result.kind = EEventKind::Quit;
            return result;
        }
        case SDL_KEYDOWN: return KeyEvent(event.key);
        case SDL_MOUSEMOTION: {
            SEvent result;
            result.kind = EEventKind::MouseMove;
            result.x = event.motion.x;
            result.y = event.motion.y;
            return result;
        }
        case SDL_WINDOWEVENT: return WindowEvent(event.window);
        default: return SEvent{};
    }
}

bool CEvents::Wait(SEvent& event, int timeoutMs) {
    SDL_Event raw;
    if (sdl.WaitEventTimeout(&raw, timeoutMs) == 0) return false;
    event = TranslateEvent(raw);
    return true;
}
