// Fake SDL 2 behind the link seam: halvarine_gfx is compiled against SDL's
// headers but not linked to SDL, so a test that links halvarine_fake_sdl gets
// these definitions of every SDL function that src/gfx calls instead of the
// real ones, SDL_ttf's included. No window opens and nothing sleeps.
//
// The fake records each call with its arguments, in order, returns non-null
// handles distinct from the last 4096 made (across Reset), fails one chosen call on request, hands out scripted events
// and counter readings. All of its state is static and fixed in size: recording
// never allocates, so a test may count heap allocations across many frames.
// Call Reset() before each test.
//
// All SDL functions live in fake_sdl.cpp alongside Reset(), so a test that
// calls Reset() pulls them in whatever the order of libraries on the link line.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <vector>

namespace fake_sdl {

// The SDL functions that the fake defines, one per SDL_<name>.
enum class Fn : std::uint8_t {
    Init,
    CreateWindow,
    DestroyWindow,
    CreateRenderer,
    DestroyRenderer,
    Quit,
    Delay,
    PollEvent,
    SetRenderDrawColor,
    RenderClear,
    RenderPresent,
    CreateTexture,
    UpdateTexture,
    DestroyTexture,
    RenderCopy,
    GetPerformanceCounter,
    GetPerformanceFrequency,
    GetError,
    WaitEventTimeout,
    GetCurrentVideoDriver,
    SetWindowTitle,
    SetWindowMinimumSize,
    GetRendererOutputSize,
    GetDisplayUsableBounds,
    FreeSurface,
    TtfInit,
    TtfQuit,
    OpenFont,
    CloseFont,
    FontLineSkip,
    RenderUTF8Blended,
    GetNumVideoDrivers,
    GetVideoDriver,
    SetHint,
};
constexpr std::size_t FN_COUNT = static_cast<std::size_t>(Fn::SetHint) + 1;

// The name of the SDL function, e.g. "SDL_CreateWindow".
const char* Name(Fn fn);

constexpr std::size_t MAX_ARGS = 6;
constexpr std::size_t TITLE_SIZE = 32;

// One recorded call. Arguments are stored in SDL's order as integers: handles
// and other pointers by address (see Arg), unused slots 0. A window title, a
// font's file name or a text to render is copied into title (cut to
// TITLE_SIZE - 1 characters); its pointer is not kept. SDL_PollEvent and
// SDL_WaitEventTimeout record no event pointer, SDL_GetRendererOutputSize and
// SDL_GetDisplayUsableBounds no result pointers: they point at the caller's
// locals. A colour is stored as one 0xAARRGGBB word.
//
// SDL_GetCurrentVideoDriver is counted (Count) but not logged: CSDL::Init
// reads it back after every SDL_Init, and the logs describe what the layer asks
// SDL to do. What Init does with its answer shows in the scripted driver name
// (ScriptVideoDriver). So are SDL_GetNumVideoDrivers, SDL_GetVideoDriver and
// SDL_SetHint, which Init calls or not depending on the environment; the
// hint set shows in VideoDriverHint.
struct Call {
    Fn fn = Fn::Init;
    std::array<std::int64_t, MAX_ARGS> args{};
    std::array<char, TITLE_SIZE> title{};

    // Builds an expected call for comparison with Log().
    static Call Of(Fn fn, std::initializer_list<std::int64_t> args = {},
                   const char* title = nullptr);
};
bool operator==(const Call& a, const Call& b);
inline bool operator!=(const Call& a, const Call& b) { return !(a == b); }
// Prints e.g. SDL_CreateRenderer(0x55d0c0a1b2c0, -1, 2), for test failures.
std::ostream& operator<<(std::ostream& out, const Call& call);

// A pointer argument as the log stores it.
inline std::int64_t Arg(const void* pointer) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Clears the log, the counts, any pending failure, the event queue and the
// counter script. Never allocates.
void Reset();

// The calls since Reset, oldest first. The log keeps the first LOG_CAPACITY
// calls; later ones only count (see Count and Overflowed).
constexpr std::size_t LOG_CAPACITY = 4096;
std::vector<Call> Log();
bool Overflowed();
// How many calls of fn since Reset, logged or not.
std::size_t Count(Fn fn);

// Makes the next call of fn fail: SDL_Init and the int-returning calls return
// -1, the create, open and render calls return null, and SDL_GetError returns
// text from then on (until Reset). Only the calls that SDL lets fail can be
// made to fail; text is cut to 127 characters.
void FailNext(Fn fn, const char* text);

// What SDL_GetCurrentVideoDriver answers while the video subsystem is up
// (after an SDL_Init with SDL_INIT_VIDEO, until SDL_Quit): "fake" unless
// scripted; null outside that span, as in SDL. name must outlive its use.
void ScriptVideoDriver(const char* name);

// The drivers SDL_GetNumVideoDrivers and SDL_GetVideoDriver list, in order
// (none unless scripted; at most 8). The names must outlive their use.
void ScriptVideoDrivers(std::initializer_list<const char*> names);
// The value SDL_SetHint last gave SDL_HINT_VIDEODRIVER since Reset, or null.
const char* VideoDriverHint();

// SDL_GetRendererOutputSize reports the size of the last window made unless a
// size is scripted here; SDL_GetDisplayUsableBounds reports this rectangle
// (default 0, 0, 1920 x 1080).
void ScriptOutputSize(int w, int h);
void ScriptUsableBounds(const SDL_Rect& bounds);

// The fake font: TTF_FontLineSkip answers FONT_LINE_SKIP, and
// TTF_RenderUTF8_Blended makes an ARGB8888 surface GLYPH_WIDTH pixels wide per
// byte of text (at most MAX_SURFACE_WIDTH) and GLYPH_HEIGHT high, each pixel
// in the colour asked for with the alpha GlyphAlpha(x, y). Up to
// SURFACE_CAPACITY surfaces may be alive at once; more aborts.
constexpr int FONT_LINE_SKIP = 17;
constexpr int GLYPH_WIDTH = 7;
constexpr int GLYPH_HEIGHT = 13;
constexpr int MAX_SURFACE_WIDTH = 448;
constexpr std::size_t SURFACE_CAPACITY = 4;
std::uint8_t GlyphAlpha(int x, int y);
// Surfaces made by TTF_RenderUTF8_Blended and not yet given to SDL_FreeSurface.
std::size_t LiveSurfaces();

// Queues an event for SDL_PollEvent, which takes one per call and returns 0
// once the queue is empty. Holds up to EVENT_CAPACITY events; more is a test
// error and aborts.
constexpr std::size_t EVENT_CAPACITY = 64;
void PushEvent(const SDL_Event& event);
SDL_Event QuitEvent();
SDL_Event MouseMotionEvent(Sint32 x, Sint32 y);
SDL_Event KeyDownEvent();
// A key press with SDL's key code, modifiers and repeat flag.
SDL_Event KeyEvent(SDL_Keycode key, Uint16 modifiers = KMOD_NONE, bool repeat = false);
SDL_Event WindowEvent(SDL_WindowEventID id, Sint32 data1 = 0, Sint32 data2 = 0);

// Scripts the readings of SDL_GetPerformanceCounter and
// SDL_GetPerformanceFrequency: each call takes the next value; once the script
// is used up the last value taken repeats. Before any script the counter reads
// 0 and the frequency 1,000,000. Up to 16 values each; more aborts.
void ScriptCounter(std::initializer_list<Uint64> readings);
void ScriptFrequency(std::initializer_list<Uint64> readings);

}  // namespace fake_sdl
