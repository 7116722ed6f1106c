/*
 * Replaces the SDL2 and SDL_ttf functions that a program under test links against, so it runs with
 * no real window, clock, font or event source. The extern "C" functions note their arguments
 * through Record, then answer from one global state: made-up handles, scripted readings, queued
 * events and a failure requested by FailNext. The queries and the hint about video drivers are
 * counted but stay out of the log. A test calls Reset first, since that drops earlier scripts,
 * then sets up its readings and events, runs the code, and reads Log, Count and Overflowed.
 * Nothing is locked, so the fakes expect a single thread. Overrunning a script, the event queue or
 * the surface pool aborts with a message, while a full log only sets a flag.
 */
#include "tests/fakes/fake_sdl.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace fake_sdl {
namespace {

constexpr std::size_t ERROR_SIZE = 128;
constexpr std::size_t SCRIPT_CAPACITY = 16;
constexpr std::size_t HANDLE_COUNT = 4096;
constexpr Uint64 DEFAULT_FREQUENCY = 1000000;
constexpr std::size_t MAX_DRIVERS = 8;
constexpr std::size_t HINT_SIZE = 128;

// Counter or frequency readings: the next scripted value, then the last again.
struct Script {
    std::array<Uint64, SCRIPT_CAPACITY> values{};
    std::size_t size = 0;
    std::size_t next = 0;
    // What Take repeats once the script runs out. Set leaves it alone, so an empty script goes on
    // giving the previous reading; Reset plants the default frequency here.
    Uint64 last = 0;

    // Replaces any readings not yet taken. After Set({100, 250}) the calls to Take give 100, 250,
    // 250 and so on.
    void Set(std::initializer_list<Uint64> readings, const char* what) {
        if (readings.size() > SCRIPT_CAPACITY) {
            std::fprintf(stderr, "fake_sdl: more than %zu %s readings\n", SCRIPT_CAPACITY, what);
            std::abort();
        }
        size = 0;
        next = 0;
        for (Uint64 value : readings) values[size++] = value;
    }
    Uint64 Take() {
        if (next < size) last = values[next++];
        return last;
    }
};

// The one record behind every fake. The arrays have fixed sizes, and the counters beside them say
// how much of each is in use, so stale entries past a counter are never read.
struct State {
    std::array<Call, LOG_CAPACITY> log;
    std::size_t logSize = 0;
    bool overflowed = false;
    std::array<std::size_t, FN_COUNT> counts{};

    // Only one failure can be waiting: failFn names the function it is meant for, and Failing
    // clears the flag when that function is called.
    bool failPending = false;
    Fn failFn = Fn::Init;
    std::array<char, ERROR_SIZE> error{};

    // A ring: eventHead is the oldest event and eventCount the number waiting, so taking an event
    // moves no others.
    std::array<SDL_Event, EVENT_CAPACITY> events{};
    std::size_t eventHead = 0;
    std::size_t eventCount = 0;

    Script counter;
    Script frequency;

    // A borrowed pointer, as are the entries of drivers; the hint below is copied into its own
    // buffer instead.
    const char* videoDriver = "fake";
    std::array<const char*, MAX_DRIVERS> drivers{};
    std::size_t driverCount = 0;
    std::array<char, HINT_SIZE> driverHint{};
    bool driverHintSet = false;
    bool videoUp = false;
    // While false, the renderer's output size is that of the last window made; ScriptOutputSize
    // sets it to make the two differ, as on a high-density display.
    bool outputScripted = false;
    int outputW = 0;
    int outputH = 0;
    int windowW = 0;  // the last window made
    int windowH = 0;
    SDL_Rect usableBounds{0, 0, 1920, 1080};
};

// The fake font's surfaces: fixed storage, so rendering never allocates.
struct FakeSurface {
    SDL_Surface surface;
    std::array<Uint32, static_cast<std::size_t>(MAX_SURFACE_WIDTH + 1) * GLYPH_HEIGHT> pixels;  // one pixel of padding a row
    // Whether the slot is lent out. MakeTextSurface sets it; SDL_FreeSurface and Reset clear it,
    // after which the next text may overwrite the pixels.
    bool live;
};
std::array<FakeSurface, SURFACE_CAPACITY> surfaces{};
SDL_PixelFormat argbFormat{};

State state;
// Not reset: handles made before and after a Reset stay distinct.
std::size_t handlesMade = 0;

// Handles point into this array, one element per handle made, so they are
// distinct, non-null and never dereferenced by anyone.
unsigned char handleStore[HANDLE_COUNT];

// Counts the call before looking for room, so Count stays exact even when the log is full and the
// entry is dropped. Args may hold at most MAX_ARGS values. The title field also carries other
// text, such as a font's file name or the text to render.
void Record(Fn fn, std::initializer_list<std::int64_t> args, const char* title = nullptr) {
    ++state.counts[static_cast<std::size_t>(fn)];
    if (state.logSize == LOG_CAPACITY) {
        state.overflowed = true;
        return;
    }
    Call& call = state.log[state.logSize++];
    call.fn = fn;
    // Entries are reused after a Reset, so old arguments and text are wiped first; operator==
    // compares the whole arrays, unused places included.
    call.args.fill(0);
    std::size_t i = 0;
    for (std::int64_t arg : args) call.args[i++] = arg;
    call.title.fill('\0');
    // Copies at most TITLE_SIZE - 1 characters, so the zero filled in above always ends the text.
    if (title != nullptr) std::strncpy(call.title.data(), title, TITLE_SIZE - 1);
}

// True when the test asked this call to fail; the request is used up.
bool Failing(Fn fn) {
    if (!state.failPending || state.failFn != fn) return false;
    state.failPending = false;
    return true;
}

template <typename T>
T* MakeHandle(Fn fn) {
    // A failed creation returns null and uses up no handle.
    if (Failing(fn)) return nullptr;
    // Addresses are distinct for the first HANDLE_COUNT handles of the process, then come round
    // again from the start of the store.
    return reinterpret_cast<T*>(&handleStore[handlesMade++ % HANDLE_COUNT]);
}

int Result(Fn fn) { return Failing(fn) ? -1 : 0; }

// Indexed by the value of Fn, so the order here must follow the enumeration; a new Fn needs its
// name at the same position.
constexpr const char* NAMES[FN_COUNT] = {
    "SDL_Init",          "SDL_CreateWindow",    "SDL_DestroyWindow",
    "SDL_CreateRenderer", "SDL_DestroyRenderer", "SDL_Quit",
    "SDL_Delay",         "SDL_PollEvent",       "SDL_SetRenderDrawColor",
    "SDL_RenderClear",   "SDL_RenderPresent",   "SDL_CreateTexture",
    "SDL_UpdateTexture", "SDL_DestroyTexture",  "SDL_RenderCopy",
    "SDL_GetPerformanceCounter", "SDL_GetPerformanceFrequency", "SDL_GetError",
    "SDL_WaitEventTimeout", "SDL_GetCurrentVideoDriver", "SDL_SetWindowTitle",
    "SDL_SetWindowMinimumSize", "SDL_GetRendererOutputSize", "SDL_GetDisplayUsableBounds",
    "SDL_FreeSurface",   "TTF_Init",            "TTF_Quit",
    "TTF_OpenFont",      "TTF_CloseFont",       "TTF_FontLineSkip",
    "TTF_RenderUTF8_Blended", "SDL_GetNumVideoDrivers", "SDL_GetVideoDriver",
    "SDL_SetHint",
};

// Takes the next queued event, as SDL_PollEvent and SDL_WaitEventTimeout do.
int TakeEvent(SDL_Event* event) {
    // An empty queue leaves the caller's event untouched.
    if (state.eventCount == 0) return 0;
    // As in SDL, a null event only asks whether one is pending.
    if (event == nullptr) return 1;
    *event = state.events[state.eventHead];
    state.eventHead = (state.eventHead + 1) % EVENT_CAPACITY;
    --state.eventCount;
    return 1;
}

// Builds a surface whose pixels can be predicted: the width is GLYPH_WIDTH per byte of text, not
// per character, cut at MAX_SURFACE_WIDTH, and the alpha comes from GlyphAlpha. Empty text gives
// width 0. The surface belongs to the pool and goes back through SDL_FreeSurface.
SDL_Surface* MakeTextSurface(const char* text, SDL_Color colour) {
    FakeSurface* free = nullptr;
    for (FakeSurface& candidate : surfaces)
        if (!candidate.live && free == nullptr) free = &candidate;
    // Running out usually means that the code under test does not free its surfaces, so the test
    // stops here instead of seeing a null that looks like a failed render.
    if (free == nullptr) {
        std::fprintf(stderr, "fake_sdl: more than %zu text surfaces alive\n", SURFACE_CAPACITY);
        std::abort();
    }
    argbFormat.format = SDL_PIXELFORMAT_ARGB8888;
    argbFormat.BitsPerPixel = 32;
    argbFormat.BytesPerPixel = 4;
    const int length = static_cast<int>(std::strlen(text));
    const int width = length * GLYPH_WIDTH < MAX_SURFACE_WIDTH ? length * GLYPH_WIDTH : MAX_SURFACE_WIDTH;
    free->live = true;
    free->surface = SDL_Surface{};
    free->surface.format = &argbFormat;
    free->surface.w = width;
    free->surface.h = GLYPH_HEIGHT;
    // Rows padded by one pixel, as SDL may pad them: the reader must use pitch.
    free->surface.pitch = (width + 1) * 4;
    free->surface.pixels = free->pixels.data();
    // The colour's own alpha is left out, because each pixel takes its alpha from the glyph
    // pattern. Red 255, green 128, blue 0 gives 0x00FF8000 before that alpha is added.
    const Uint32 rgb = static_cast<Uint32>(colour.r) << 16 | static_cast<Uint32>(colour.g) << 8 | colour.b;
    // Counted in pixels, to match the pitch in bytes set above. The loop runs to x == width, so
    // the padding pixel is written too, with the pattern's value for that column.
    const std::size_t stride = static_cast<std::size_t>(width) + 1;
    for (int y = 0; y < GLYPH_HEIGHT; ++y)
        for (int x = 0; x <= width; ++x)
            free->pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] =
                static_cast<Uint32>(GlyphAlpha(x, y)) << 24 | rgb;
    return &free->surface;
}

}  // namespace

const char* Name(Fn fn) { return NAMES[static_cast<std::size_t>(fn)]; }

// Builds the expected entry for comparison with the log. It cuts the title at the same length as
// Record, so a long title still compares equal.
Call Call::Of(Fn fn, std::initializer_list<std::int64_t> args, const char* title) {
    Call call;
    call.fn = fn;
    std::size_t i = 0;
    for (std::int64_t arg : args) call.args[i++] = arg;
    if (title != nullptr) std::strncpy(call.title.data(), title, TITLE_SIZE - 1);
    return call;
}

bool operator==(const Call& a, const Call& b) {
    return a.fn == b.fn && a.args == b.args && a.title == b.title;
}

// Lets a failed comparison print calls readably. Trailing zero arguments are dropped, as unused
// places are zero too: a call recorded with 5, 0, 0 prints as (5). Text is shown for
// SDL_CreateWindow alone.
std::ostream& operator<<(std::ostream& out, const Call& call) {
    out << Name(call.fn) << '(';
    const char* separator = "";
    if (call.fn == Fn::CreateWindow) {
        out << '"' << call.title.data() << '"';
        separator = ", ";
    }
    std::size_t used = MAX_ARGS;
    while (used > 0 && call.args[used - 1] == 0) --used;
    // Flags, formats and addresses read best in hex; sizes and indices in decimal.
    constexpr std::int64_t HEX_FROM = 0x10000;
    for (std::size_t i = 0; i < used; ++i) {
        const std::int64_t arg = call.args[i];
        out << separator;
        // Negative values, such as a window position of -1, fall below the limit and print in
        // decimal. The stream is put back to decimal after each hex number.
        if (arg >= HEX_FROM) {
            out << "0x" << std::hex << arg << std::dec;
        } else {
            out << arg;
        }
        separator = ", ";
    }
    return out << ')';
}

// Returns to the starting state between tests. The log, the events and the driver list are emptied
// through their counters, and the old hint is hidden by its flag. The last window's size stays
// until another window is made.
void Reset() {
    state.logSize = 0;
    state.overflowed = false;
    state.counts.fill(0);
    state.failPending = false;
    state.error.fill('\0');
    state.eventHead = 0;
    state.eventCount = 0;
    state.counter = Script{};
    state.frequency = Script{};
    // The default is set here and not in State, so SDL_GetPerformanceFrequency reads 0 until the
    // first Reset or script.
    state.frequency.last = DEFAULT_FREQUENCY;
    state.videoDriver = "fake";
    state.driverCount = 0;
    state.driverHintSet = false;
    state.videoUp = false;
    state.outputScripted = false;
    state.usableBounds = SDL_Rect{0, 0, 1920, 1080};
    // Surfaces still held from before are taken back, so their pointers must not be used after
    // this.
    for (FakeSurface& surface : surfaces) surface.live = false;
}

void ScriptVideoDriver(const char* name) { state.videoDriver = name; }

// Keeps the pointers, not copies, so the names must outlive their use; string literals do. The
// order given is the order of the indices in SDL_GetVideoDriver.
void ScriptVideoDrivers(std::initializer_list<const char*> names) {
    if (names.size() > MAX_DRIVERS) {
        std::fprintf(stderr, "fake_sdl: more than %zu video drivers\n", MAX_DRIVERS);
        std::abort();
    }
    state.driverCount = 0;
    for (const char* name : names) state.drivers[state.driverCount++] = name;
}

const char* VideoDriverHint() { return state.driverHintSet ? state.driverHint.data() : nullptr; }

void ScriptOutputSize(int w, int h) {
    state.outputScripted = true;
    state.outputW = w;
    state.outputH = h;
}

void ScriptUsableBounds(const SDL_Rect& bounds) { state.usableBounds = bounds; }

// Varies along both axes, so that a reader which mixes up rows, columns or pitch gets wrong
// values. At x = 3, y = 2 it is (111 + 182) % 256 = 37.
std::uint8_t GlyphAlpha(int x, int y) { return static_cast<std::uint8_t>((x * 37 + y * 91) % 256); }

std::size_t LiveSurfaces() {
    std::size_t live = 0;
    for (const FakeSurface& surface : surfaces) live += surface.live ? 1 : 0;
    return live;
}

// Returns a copy, which stays valid through later calls and a Reset. If Overflowed is true, it
// holds only the first LOG_CAPACITY calls.
std::vector<Call> Log() {
    return std::vector<Call>(state.log.begin(),
                             state.log.begin() + static_cast<std::ptrdiff_t>(state.logSize));
}

bool Overflowed() { return state.overflowed; }

std::size_t Count(Fn fn) { return state.counts[static_cast<std::size_t>(fn)]; }

// Makes the next call of fn fail once; calls of other functions in between do not use it up. A
// second request replaces the first. The text is readable through SDL_GetError at once and remains
// after the failure, until the next FailNext or Reset.
void FailNext(Fn fn, const char* text) {
    state.failPending = true;
    state.failFn = fn;
    state.error.fill('\0');
    std::strncpy(state.error.data(), text, ERROR_SIZE - 1);
}

void PushEvent(const SDL_Event& event) {
    if (state.eventCount == EVENT_CAPACITY) {
        std::fprintf(stderr, "fake_sdl: more than %zu queued events\n", EVENT_CAPACITY);
        std::abort();
    }
    // The first free place lies eventCount past the head: with the head at 3 and two events
    // waiting, the new one goes to slot 5, wrapping at the end of the array.
    state.events[(state.eventHead + state.eventCount++) % EVENT_CAPACITY] = event;
}

SDL_Event QuitEvent() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

SDL_Event MouseMotionEvent(Sint32 x, Sint32 y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event KeyDownEvent() {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_SPACE;
    return event;
}

// Unlike KeyDownEvent, this also fills in the pressed state, the modifiers and the repeat flag,
// for code that tells shortcuts and held keys apart.
SDL_Event KeyEvent(SDL_Keycode key, Uint16 modifiers, bool repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event WindowEvent(SDL_WindowEventID id, Sint32 data1, Sint32 data2) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(id);
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

void ScriptCounter(std::initializer_list<Uint64> readings) {
    state.counter.Set(readings, "counter");
}

void ScriptFrequency(std::initializer_list<Uint64> readings) {
    state.frequency.Set(readings, "frequency");
}

}  // namespace fake_sdl

using fake_sdl::Arg;
using fake_sdl::Fn;
using fake_sdl::Record;

extern "C" {

int SDL_Init(Uint32 flags) {
    // Recorded before the outcome is decided, so calls that fail appear in the log as well.
    Record(Fn::Init, {flags});
    const int result = fake_sdl::Result(Fn::Init);
    // Video counts as up only after a successful start that asked for it;
    // SDL_GetCurrentVideoDriver answers null otherwise.
    if (result == 0 && (flags & SDL_INIT_VIDEO) != 0) fake_sdl::state.videoUp = true;
    return result;
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    Record(Fn::CreateWindow, {x, y, w, h, flags}, title);
    SDL_Window* window = fake_sdl::MakeHandle<SDL_Window>(Fn::CreateWindow);
    // A failed creation keeps the size of the earlier window.
    if (window != nullptr) {
        fake_sdl::state.windowW = w;
        fake_sdl::state.windowH = h;
    }
    return window;
}

void SDL_DestroyWindow(SDL_Window* window) { Record(Fn::DestroyWindow, {Arg(window)}); }

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    Record(Fn::CreateRenderer, {Arg(window), index, flags});
    return fake_sdl::MakeHandle<SDL_Renderer>(Fn::CreateRenderer);
}

void SDL_DestroyRenderer(SDL_Renderer* renderer) { Record(Fn::DestroyRenderer, {Arg(renderer)}); }

void SDL_Quit(void) {
    Record(Fn::Quit, {});
    fake_sdl::state.videoUp = false;
}

void SDL_Delay(Uint32 ms) { Record(Fn::Delay, {ms}); }

int SDL_PollEvent(SDL_Event* event) {
    Record(Fn::PollEvent, {});
    return fake_sdl::TakeEvent(event);
}

// Never waits: with the queue empty it answers at once, as SDL does when the
// time is up.
int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    Record(Fn::WaitEventTimeout, {timeout});
    return fake_sdl::TakeEvent(event);
}

int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    Record(Fn::SetRenderDrawColor, {Arg(renderer), r, g, b, a});
    return fake_sdl::Result(Fn::SetRenderDrawColor);
}

int SDL_RenderClear(SDL_Renderer* renderer) {
    Record(Fn::RenderClear, {Arg(renderer)});
    return fake_sdl::Result(Fn::RenderClear);
}

void SDL_RenderPresent(SDL_Renderer* renderer) { Record(Fn::RenderPresent, {Arg(renderer)}); }

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    Record(Fn::CreateTexture, {Arg(renderer), format, access, w, h});
    return fake_sdl::MakeHandle<SDL_Texture>(Fn::CreateTexture);
}

// Logs the addresses of the rectangle and the pixels, not what they point to; SDL_RenderCopy does
// the same with its rectangles. A test can tell null from non-null, but not read the contents
// later.
int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    Record(Fn::UpdateTexture, {Arg(texture), Arg(rect), Arg(pixels), pitch});
    return fake_sdl::Result(Fn::UpdateTexture);
}

void SDL_DestroyTexture(SDL_Texture* texture) { Record(Fn::DestroyTexture, {Arg(texture)}); }

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                   const SDL_Rect* dstrect) {
    Record(Fn::RenderCopy, {Arg(renderer), Arg(texture), Arg(srcrect), Arg(dstrect)});
    return fake_sdl::Result(Fn::RenderCopy);
}

Uint64 SDL_GetPerformanceCounter(void) {
    Record(Fn::GetPerformanceCounter, {});
    return fake_sdl::state.counter.Take();
}

Uint64 SDL_GetPerformanceFrequency(void) {
    Record(Fn::GetPerformanceFrequency, {});
    return fake_sdl::state.frequency.Take();
}

const char* SDL_GetError(void) {
    Record(Fn::GetError, {});
    return fake_sdl::state.error.data();
}

int SDL_GetNumVideoDrivers(void) {
    ++fake_sdl::state.counts[static_cast<std::size_t>(Fn::GetNumVideoDrivers)];
    return static_cast<int>(fake_sdl::state.driverCount);
}

const char* SDL_GetVideoDriver(int index) {
    ++fake_sdl::state.counts[static_cast<std::size_t>(Fn::GetVideoDriver)];
    // An index outside the scripted list gives null, as in SDL.
    if (index < 0 || static_cast<std::size_t>(index) >= fake_sdl::state.driverCount) return nullptr;
    return fake_sdl::state.drivers[static_cast<std::size_t>(index)];
}

// Only the video driver hint is kept, for VideoDriverHint to report; others are accepted and
// forgotten. A null value clears the hint, while an empty string still counts as set.
SDL_bool SDL_SetHint(const char* name, const char* value) {
    ++fake_sdl::state.counts[static_cast<std::size_t>(Fn::SetHint)];
    if (std::strcmp(name, SDL_HINT_VIDEODRIVER) != 0) return SDL_TRUE;
    fake_sdl::state.driverHint.fill('\0');
    fake_sdl::state.driverHintSet = value != nullptr;
    if (value != nullptr) std::strncpy(fake_sdl::state.driverHint.data(), value, fake_sdl::HINT_SIZE - 1);
    return SDL_TRUE;
}

const char* SDL_GetCurrentVideoDriver(void) {
    // Counted only: see the note on Call in fake_sdl.h.
    ++fake_sdl::state.counts[static_cast<std::size_t>(Fn::GetCurrentVideoDriver)];
    return fake_sdl::state.videoUp ? fake_sdl::state.videoDriver : nullptr;
}

void SDL_SetWindowTitle(SDL_Window* window, const char* title) {
    Record(Fn::SetWindowTitle, {Arg(window)}, title);
}

void SDL_SetWindowMinimumSize(SDL_Window* window, int min_w, int min_h) {
    Record(Fn::SetWindowMinimumSize, {Arg(window), min_w, min_h});
}

int SDL_GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h) {
    Record(Fn::GetRendererOutputSize, {Arg(renderer)});
    // On failure w and h are left unwritten.
    if (fake_sdl::Failing(Fn::GetRendererOutputSize)) return -1;
    const auto& state = fake_sdl::state;
    *w = state.outputScripted ? state.outputW : state.windowW;
    *h = state.outputScripted ? state.outputH : state.windowH;
    return 0;
}

int SDL_GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect) {
    Record(Fn::GetDisplayUsableBounds, {displayIndex});
    if (fake_sdl::Failing(Fn::GetDisplayUsableBounds)) return -1;
    *rect = fake_sdl::state.usableBounds;
    return 0;
}

void SDL_FreeSurface(SDL_Surface* surface) {
    Record(Fn::FreeSurface, {Arg(surface)});
    // Matched by address, so a null or foreign pointer is logged but releases nothing.
    for (auto& candidate : fake_sdl::surfaces)
        if (&candidate.surface == surface) candidate.live = false;
}

int TTF_Init(void) {
    Record(Fn::TtfInit, {});
    return fake_sdl::Result(Fn::TtfInit);
}

void TTF_Quit(void) { Record(Fn::TtfQuit, {}); }

TTF_Font* TTF_OpenFont(const char* file, int ptsize) {
    Record(Fn::OpenFont, {ptsize}, file);
    return fake_sdl::MakeHandle<TTF_Font>(Fn::OpenFont);
}

void TTF_CloseFont(TTF_Font* font) { Record(Fn::CloseFont, {Arg(font)}); }

int TTF_FontLineSkip(const TTF_Font* font) {
    Record(Fn::FontLineSkip, {Arg(font)});
    return fake_sdl::FONT_LINE_SKIP;
}

SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg) {
    // Packed as alpha, red, green, blue from the top byte down. Alpha is widened to 64 bits before
    // the shift, so opaque white is the positive number 0xFFFFFFFF, not a negative one.
    const std::int64_t colour = static_cast<std::int64_t>(fg.a) << 24 | fg.r << 16 | fg.g << 8 | fg.b;
    Record(Fn::RenderUTF8Blended, {Arg(font), colour}, text);
    // Checked before a slot is taken, so a failed render leaves LiveSurfaces unchanged.
    if (fake_sdl::Failing(Fn::RenderUTF8Blended)) return nullptr;
    return fake_sdl::MakeTextSurface(text, fg);
}

}  // extern "C"
