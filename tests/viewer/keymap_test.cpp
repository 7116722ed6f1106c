// Every key the viewer knows, and what a held key does.
#include <gtest/gtest.h>

#include "viewer/core/keymap.h"

namespace {

// Builds a key press with only the fields ActionFor may look at. Keys other than EKey::Character
// leave the character at '\0'.
SEvent Key(EKey key, char character = '\0', bool shift = false, bool repeat = false) {
    SEvent event;
    event.kind = EEventKind::Key;
    event.key = key;
    event.character = character;
    event.shift = shift;
    event.repeat = repeat;
    return event;
}

SEvent Char(char c, bool shift = false, bool repeat = false) { return Key(EKey::Character, c, shift, repeat); }

TEST(KeymapTest, EachKeyHasItsAction) {
    // The name is printed when a row fails. Shift matters for r, where it selects the same seed
    // instead of the next, but not for s or =, which give one action either way. The last two rows
    // are a character and a key without a binding, and both must give None.
    const struct {
        const char* name;
        SEvent event;
        EAction action;
    } cases[] = {
        {"Space", Char(' '), EAction::TogglePause},
        {"Right", Key(EKey::Right), EAction::StepForward},
        {".", Char('.'), EAction::StepForward},
        {"Left", Key(EKey::Left), EAction::StepBack},
        {",", Char(','), EAction::StepBack},
        {"+ (Shift and =)", Char('=', true), EAction::Faster},
        {"=", Char('='), EAction::Faster},
        {"+ (keypad)", Char('+'), EAction::Faster},
        {"-", Char('-'), EAction::Slower},
        {"]", Char(']'), EAction::ThresholdUp},
        {"[", Char('['), EAction::ThresholdDown},
        {"r", Char('r'), EAction::RestartNextSeed},
        {"Shift+R", Char('r', true), EAction::RestartSameSeed},
        {"s", Char('s'), EAction::Save},
        {"S", Char('s', true), EAction::Save},
        {"q", Char('q'), EAction::Quit},
        {"Escape", Key(EKey::Escape), EAction::Quit},
        {"x", Char('x'), EAction::None},
        {"F1", Key(EKey::Other), EAction::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ActionFor(c.event), c.action) << c.name;
}

// The last argument marks the event as a repeat. Steps, threshold and speed go on while the key is
// down, whereas one long press must not flip the pause back and forth, restart again and again or
// save file after file.
TEST(KeymapTest, HeldKeysRepeatStepsSpeedAndThresholdButNotToggles) {
    EXPECT_EQ(ActionFor(Key(EKey::Right, '\0', false, true)), EAction::StepForward);
    EXPECT_EQ(ActionFor(Key(EKey::Left, '\0', false, true)), EAction::StepBack);
    EXPECT_EQ(ActionFor(Char(']', false, true)), EAction::ThresholdUp);
    EXPECT_EQ(ActionFor(Char('-', false, true)), EAction::Slower);
    EXPECT_EQ(ActionFor(Char(' ', false, true)), EAction::None);
    EXPECT_EQ(ActionFor(Char('r', false, true)), EAction::None);
    // Shift is held as well, so both kinds of restart are covered.
    EXPECT_EQ(ActionFor(Char('r', true, true)), EAction::None);
    EXPECT_EQ(ActionFor(Char('s', false, true)), EAction::None);
    // Quitting needs no second press.
    EXPECT_EQ(ActionFor(Char('q', false, true)), EAction::Quit);
}

TEST(KeymapTest, OtherEventsDoNothing) {
    for (const EEventKind kind : {EEventKind::None, EEventKind::Quit, EEventKind::MouseMove, EEventKind::MouseLeave,
                                  EEventKind::Resized, EEventKind::Exposed}) {
        // The event still carries the character q, which as a key press means Quit. None is
        // therefore right only if ActionFor looks at the kind before the key, and this holds for
        // the window's own Quit event too.
        SEvent event = Char('q');
        event.kind = kind;
        EXPECT_EQ(ActionFor(event), EAction::None) << static_cast<int>(kind);
    }
}

}  // namespace
