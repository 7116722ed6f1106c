// An animation of equally sized pictures as H.264 video in an MP4 file, through
// FFmpeg's libraries and their libx264 encoder. The normal output is what
// ordinary players and browsers take: 8-bit yuv420p tagged BT.709, both sides
// even (an odd side gets one more row or column in the padding colour), and with
// faststart the index ahead of the data, so that a browser can start playing
// before the whole file has arrived. Frame i is shown at i / fps seconds.
//
// Runs change a few cells per frame, which H.264 codes as nearly empty
// predicted frames. The first frame, though, sharp-edged squares in 4:2:0,
// costs several times the GIF's, and a keyframe recurs every 250 frames so that
// players can seek: the video is for players, not for saving space.
//
// yuv420p keeps one colour sample for each 2 x 2 pixels. Pictures with a cell
// to a pixel would mix the colours of four cells into one: those are written
// enlarged (scale 2), so that every cell owns its colour sample.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "picture/pixel_buffer.h"
#include "picture/palette.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

struct SVideoOptions {
    // The pixels' own RGB at quantiser 0 (libx264rgb): decodes to exactly the
    // pictures given, which the tests rely on, but as High 4:4:4 H.264 that
    // browsers do not play. Off: lossy yuv420p at quality crf.
    bool lossless = false;
    // x264's constant rate factor for the lossy video, 0 to 51, lower is better
    // and larger. Flat cells on a flat background stay near their colour at 18.
    int crf = 18;
    // The MP4 index (moov) ahead of the frames. Moving it there means reading the
    // written frames back, so it needs a stream open for reading as well
    // (COutputFile's is; fopen needs "w+b").
    bool faststart = true;
    // Fills the row or column that makes an odd side even.
    CColor padding = BACKGROUND;
    // Each picture pixel becomes a block of scale x scale video pixels, 1 to
    // MAX_VIDEO_SCALE.
    int scale = 1;
};

constexpr int MAX_VIDEO_SCALE = 8;
constexpr int MAX_FPS = 1000;  // frames per second a video takes at most

// Pictures at one pixel a cell are written enlarged twice while the video stays
// within this many pixels a side, the most that common decoders (and browsers)
// take; larger ones stay at one pixel a cell, their colours blended.
constexpr int MAX_ENLARGED_VIDEO_SIDE = 4096;

// The scale for pictures of width x height pixels drawn at cellPitch pixels a cell.
inline int VideoScaleFor(int cellPitch, int width, int height) {
    return cellPitch == 1 && 2 * static_cast<long long>(std::max(width, height)) <= MAX_ENLARGED_VIDEO_SIDE ? 2 : 1;
}

class CVideoWriter {
public:
    // out: an empty, seekable file (MP4 writes its index last, then goes back);
    // the writer never closes it. width x height: the pictures' size in pixels.
    // fps: frames per second, 1 to MAX_FPS. Throws CWriteError with FFmpeg's
    // reason when the encoder or the file cannot be set up.
    CVideoWriter(FILE* out, int width, int height, int fps, const SVideoOptions& options = {});
    ~CVideoWriter();
    CVideoWriter(const CVideoWriter&) = delete;
    CVideoWriter& operator=(const CVideoWriter&) = delete;

    // Appends one picture of width x height pixels, row-major; the alpha is
    // ignored. Throws CWriteError on a failed encode or write, or after
    // Finish.
    void Add(const CColor* pixels);
    // Drains the encoder and writes the index; the file is then complete. Throws
    // CWriteError when that fails, when no picture was added, or when
    // called twice.
    void Finish();

    int Frames() const { return frames_; }
    // The video's size: the pictures' times the scale, rounded up to even.
    int VideoWidth() const { return videoWidth_; }
    int VideoHeight() const { return videoHeight_; }

private:
    struct SFree {
        void operator()(AVCodecContext* p) const;
        void operator()(AVFormatContext* p) const;
        void operator()(AVIOContext* p) const;
        void operator()(AVFrame* p) const;
        void operator()(AVPacket* p) const;
        void operator()(SwsContext* p) const;
    };

    void Fill(const CColor* pixels);
    // Writes every packet the encoder has ready.
    void Drain();

    int width_;
    int height_;
    int videoWidth_;
    int videoHeight_;
    SVideoOptions options_;
    // Released from the last up: the muxer before the I/O it writes through.
    std::unique_ptr<AVIOContext, SFree> io_;
    std::unique_ptr<AVFormatContext, SFree> format_;
    std::unique_ptr<AVCodecContext, SFree> encoder_;
    std::unique_ptr<AVFrame, SFree> frame_;
    std::unique_ptr<AVPacket, SFree> packet_;
    std::unique_ptr<SwsContext, SFree> convert_;
    AVStream* stream_ = nullptr;           // owned by format_
    std::vector<CColor> padded_;           // a picture enlarged and padded, when the video's size differs
    int frames_ = 0;
    bool finished_ = false;
};
