// MP4 files read back with FFmpeg's own demuxer and decoder, and the measure a
// lossy video's pictures are held to: the palette colour each pixel is nearest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include "picture/pixel_buffer.h"

using Picture = std::vector<CColor>;

struct DecodedVideo {
    std::string codec;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    int profile = 0;
    AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
    int width = 0;
    int height = 0;
    AVRational frameRate{0, 1};
    AVRational timeBase{0, 1};
    std::int64_t duration = 0;  // the stream's, in timeBase
    std::vector<int> packetSizes;  // in file order
    int keyPackets = 0;
    std::vector<std::int64_t> pts;  // per frame, in display order
    std::vector<Picture> pictures;  // as 8-bit RGB
};

// Reads every frame back in display order, converted to RGB with the matrix
// and range the stream is tagged with. Chroma is taken from the nearest sample
// rather than interpolated, so that what is measured is the writer, not the
// reader's smoothing across edges. Throws std::runtime_error when FFmpeg
// cannot read the file.
DecodedVideo Decode(const std::string& path);

// A picture as the video should show it: each pixel a scale x scale block,
// padded to even sides with the background.
Picture Padded(const Picture& picture, int width, int height, int scale = 1);

// The colour of the palette (background included) nearest to a pixel.
int NearestColour(CColor pixel);

// Pixels of the decoded video whose nearest palette colour is not the one of
// the picture pixel they show, over every frame.
long WrongColours(const DecodedVideo& video, const std::vector<Picture>& pictures, int width, int height, int scale);
