// SDL's events as the viewer sees them, and CEvents's wait, over the fake SDL.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/events.h"
#include "tests/fakes/fake_sdl.h"

namespace {

using fake_sdl::Call;
using fake_sdl::Fn;

// Compares every field the tests set. A field added to SEvent has to be added here too, or a wrong
// value in it would go unnoticed.
bool Same(const SEvent& a, const SEvent& b) {
    return a.kind == b.kind && a.key == b.key && a.character == b.character && a.shift == b.shift &&
           a.repeat == b.repeat && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The fields not named here keep SEvent's defaults, so a key event that came back with a stray
// mouse position or size would fail the comparison.
SEvent Key(EKey key, char character = '\0', bool shift = false, bool repeat = false) {
    SEvent e;
    e.kind = EEventKind::Key;
    e.key = key;
    e.character = character;
    e.shift = shift;
    e.repeat = repeat;
    return e;
}

TEST(TranslateEventTest, KeysByWhatTheyType) {
    // A character key carries its unshifted character with Shift as a flag: Shift+r is 'r' with
    // shift true, not 'R'. Ctrl leaves no trace. The range is tested at its edges: space (32) and
    // ~ (126) are characters, while Tab (9) and Delete (127) are Other. The keypad's + and - have
    // codes far outside that range and are turned into the plain characters.
    const struct {
        const char* name;
        SDL_Event event;
        SEvent expected;
    } cases[] = {
        {"a", fake_sdl::KeyEvent(SDLK_a), Key(EKey::Character, 'a')},
        {"Shift+r", fake_sdl::KeyEvent(SDLK_r, KMOD_LSHIFT), Key(EKey::Character, 'r', true)},
        {"right Shift", fake_sdl::KeyEvent(SDLK_r, KMOD_RSHIFT), Key(EKey::Character, 'r', true)},
        {"Ctrl+r", fake_sdl::KeyEvent(SDLK_r, KMOD_LCTRL), Key(EKey::Character, 'r')},
        {"space", fake_sdl::KeyEvent(SDLK_SPACE), Key(EKey::Character, ' ')},
        {"held .", fake_sdl::KeyEvent(SDLK_PERIOD, KMOD_NONE, true), Key(EKey::Character, '.', false, true)},
        {"]", fake_sdl::KeyEvent(SDLK_RIGHTBRACKET), Key(EKey::Character, ']')},
        {"=", fake_sdl::KeyEvent(SDLK_EQUALS), Key(EKey::Character, '=')},
        {"~", fake_sdl::KeyEvent('~'), Key(EKey::Character, '~')},
        {"keypad +", fake_sdl::KeyEvent(SDLK_KP_PLUS), Key(EKey::Character, '+')},
        {"keypad -", fake_sdl::KeyEvent(SDLK_KP_MINUS), Key(EKey::Character, '-')},
        {"Escape", fake_sdl::KeyEvent(SDLK_ESCAPE), Key(EKey::Escape)},
        {"Left", fake_sdl::KeyEvent(SDLK_LEFT), Key(EKey::Left)},
        {"Right", fake_sdl::KeyEvent(SDLK_RIGHT), Key(EKey::Right)},
        {"Up", fake_sdl::KeyEvent(SDLK_UP), Key(EKey::Other)},
        {"F1", fake_sdl::KeyEvent(SDLK_F1), Key(EKey::Other)},
        {"Delete (127)", fake_sdl::KeyEvent(SDLK_DELETE), Key(EKey::Other)},
        {"Tab (9)", fake_sdl::KeyEvent(SDLK_TAB), Key(EKey::Other)},
    };
    for (const auto& c : cases) {
        const SEvent got = TranslateEvent(c.event);
        // The two enumerations are cast to int because a scoped enumeration has no stream output
        // of its own.
        EXPECT_TRUE(Same(got, c.expected)) << c.name << ": kind " << static_cast<int>(got.kind) << ", key "
                                           << static_cast<int>(got.key) << ", '" << got.character << "'";
    }
}

TEST(TranslateEventTest, WindowMouseAndQuitEvents) {
    // Each expected event sets only the fields its kind uses; the others stay at their defaults
    // and are compared as well.
    SEvent quit;
    quit.kind = EEventKind::Quit;
    SEvent motion;
    motion.kind = EEventKind::MouseMove;
    motion.x = 123;
    motion.y = 45;
    SEvent resized;
    resized.kind = EEventKind::Resized;
    resized.width = 900;
    resized.height = 700;
    SEvent exposed;
    exposed.kind = EEventKind::Exposed;
    SEvent left;
    left.kind = EEventKind::MouseLeave;
    // Built as a press of q and then turned into a release, so the type alone decides that it is
    // ignored.
    SDL_Event keyUp = fake_sdl::KeyEvent(SDLK_q);
    keyUp.type = SDL_KEYUP;
    // An event the viewer has no use for comes back as a default SEvent, not as an error. A
    // window's close is among them; the quit event is what ends the program.
    const struct {
        const char* name;
        SDL_Event event;
        SEvent expected;
    } cases[] = {
        {"quit", fake_sdl::QuitEvent(), quit},
        {"motion", fake_sdl::MouseMotionEvent(123, 45), motion},
        {"size changed", fake_sdl::WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 900, 700), resized},
        {"exposed", fake_sdl::WindowEvent(SDL_WINDOWEVENT_EXPOSED), exposed},
        {"leave", fake_sdl::WindowEvent(SDL_WINDOWEVENT_LEAVE), left},
        // SDL sends RESIZED too, after SIZE_CHANGED: one is enough.
        {"resized", fake_sdl::WindowEvent(SDL_WINDOWEVENT_RESIZED, 900, 700), SEvent{}},
        {"close", fake_sdl::WindowEvent(SDL_WINDOWEVENT_CLOSE), SEvent{}},
        {"key up", keyUp, SEvent{}},
    };
    for (const auto& c : cases) EXPECT_TRUE(Same(TranslateEvent(c.event), c.expected)) << c.name;
}

TEST(EventsTest, WaitPassesItsTimeoutAndTakesOneEvent) {
    fake_sdl::Reset();
    // Two events are queued for three waits: the first wait takes the key, the second the quit,
    // and the third finds nothing.
    fake_sdl::PushEvent(fake_sdl::KeyEvent(SDLK_SPACE));
    fake_sdl::PushEvent(fake_sdl::QuitEvent());
    CEvents events;
    SEvent event;
    // For SDL a timeout of -1 waits without limit and 0 does not wait at all. Both return at once
    // here because an event is already queued.
    ASSERT_TRUE(events.Wait(event, -1));
    EXPECT_EQ(event.kind, EEventKind::Key);
    ASSERT_TRUE(events.Wait(event, 0));
    EXPECT_EQ(event.kind, EEventKind::Quit);
    // A kind that neither queued event produces, so the check after the empty wait can tell an
    // untouched event from one that was reset or filled again.
    event.kind = EEventKind::Exposed;
    EXPECT_FALSE(events.Wait(event, 250));
    EXPECT_EQ(event.kind, EEventKind::Exposed) << "a wait without an event changed it";
    // One SDL call for each Wait, with the timeout unchanged, including the wait that ends without
    // an event.
    EXPECT_EQ(fake_sdl::Log(), (std::vector<Call>{
                                   Call::Of(Fn::WaitEventTimeout, {-1}),
                                   Call::Of(Fn::WaitEventTimeout, {0}),
                                   Call::Of(Fn::WaitEventTimeout, {250}),
                               }));
}

}  // namespace
