// CCanvas: a CPU-side pixel buffer (picture/pixel_buffer.h) that the program
// draws into with plain stores, handed whole to SDL once per frame by Present.
#pragma once

#include <cstdint>

#include "picture/pixel_buffer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// The window, its renderer, one window-sized texture and the pixel buffer.
// Lifecycle: Init (SDL, window, renderer) -> CreateBuffer (texture, zeroed
// buffer) -> drawing, Clear and Present -> Close (releases all, quits SDL).
// Any SDL failure ends the process through CSDL's fatal line.
//
// Drawing writes straight into pixels and neither clips nor tests coordinates:
// callers keep every pixel inside [0, width) x [0, height) and call only once a
// buffer exists.
class CCanvas : public CPixelBuffer {
public:
    // width, height and pixels (null until CreateBuffer) come from the buffer,
    // as do Fill, Index, SetPixel, GetPixel, FillRect, DrawRect and DrawLine.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    // Initialises SDL (timer and video), opens a shown w x h window titled
    // title, placed by the system, and an accelerated renderer without vsync.
    void Init(const char* title, int w, int h);
    // The same, but the window can be resized by its user; the buffer then
    // follows through Resize.
    void InitResizable(const char* title, int w, int h);
    // Creates the ARGB8888 static texture and the zeroed pixel buffer. A buffer
    // that cannot be allocated is fatal, like a failed SDL call.
    void CreateBuffer();
    // With a buffer: fills it with colour (Fill), no SDL call. Without: clears
    // the renderer in that colour.
    void Clear(CColor colour);
    // Uploads the buffer (if any) to the texture, copies it over the window and
    // presents. No vsync wait.
    void Present();
    // Frees the buffer and texture (if any), the renderer and the window, then
    // shuts SDL down.
    void Close();

    // For a window whose size has changed: a new texture and zeroed buffer of
    // w x h in place of the old ones (which must exist).
    void Resize(int w, int h);
    // The renderer's drawable size in pixels, which a resized window changes.
    void OutputSize(int& w, int& h);
    void SetTitle(const char* title);
    // The least size its user can give the window.
    void SetMinimumSize(int w, int h);

private:
    void Open(const char* title, int w, int h, std::uint32_t windowFlags);
};

extern CCanvas canvas;

// Starts SDL's timer and video as CCanvas::Init does (its display check
// included) and reports the usable area of the first display, so that a window
// can be sized to fit before it opens. SDL counts its starts: the Init that
// follows adds one, and Close's SDL_Quit ends them all.
void UsableDisplaySize(int& w, int& h);
