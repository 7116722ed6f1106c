// CSDL's SDL_ttf calls, apart from the rest so that only programs that draw
// text link SDL_ttf (through halvarine_gfx_ttf).
#include <SDL_ttf.h>

#include "gfx/sdl.h"

void CSDL::TtfInit() {
    if (TTF_Init() != 0) Error("CSDL::TtfInit");
}

void CSDL::TtfQuit() { TTF_Quit(); }

TTF_Font* CSDL::OpenFont(const char* file, int pointSize) {
    TTF_Font* font = TTF_OpenFont(file, pointSize);
    if (font == nullptr) Error("CSDL::OpenFont");
    return font;
}

void CSDL::CloseFont(TTF_Font* font) { TTF_CloseFont(font); }

int CSDL::FontLineSkip(const TTF_Font* font) { return TTF_FontLineSkip(font); }

SDL_Surface* CSDL::RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color colour) {
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text, colour);
    if (surface == nullptr) Error("CSDL::RenderUTF8_Blended");
    return surface;
}
