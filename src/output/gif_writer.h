// An animation of equally sized pictures as a GIF through giflib. After the
// first picture each frame holds only the bounding box of the pixels that
// changed, with the unchanged ones inside it transparent, so a run whose frames
// move one agent each stays small. Frames are left in place (no disposal), so a
// reader sees each picture by drawing every frame over the ones before.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include <gif_lib.h>

#include "picture/pixel_buffer.h"

class CGifWriter {
public:
    // colours: every colour the pictures use, at most 15 (the entry after
    // them in the colour table is the transparent one). delayCs: how long each frame shows,
    // in hundredths of a second. Throws CWriteError with giflib's reason.
    CGifWriter(FILE* out, int width, int height, const std::vector<CColor>& colours, int delayCs);
    ~CGifWriter();
    CGifWriter(const CGifWriter&) = delete;
    CGifWriter& operator=(const CGifWriter&) = delete;

    // Appends one picture of width x height pixels, row-major. Throws
    // CWriteError on a colour outside the table or a failed write.
    void Add(const CColor* pixels);
    // Writes the trailer. Throws CWriteError when that fails.
    void Finish();

    int Frames() const { return frames_; }

private:
    void Index(const CColor* pixels);
    void PutFrame(int left, int top, int width, int height, bool transparent);

    GifFileType* gif_ = nullptr;
    int width_;
    int height_;
    int delayCs_;
    std::vector<std::uint32_t> words_;     // colour table, as ARGB words
    GifPixelType transparent_;             // the table's index for "unchanged"
    std::vector<GifPixelType> shown_;      // what a reader shows after the last frame
    std::vector<GifPixelType> next_;       // the picture being added
    std::vector<GifPixelType> line_;
    int frames_ = 0;
};
