/*
 * Reads a whole video through FFmpeg into BGRA pictures, then scores them against the pictures
 * they were meant to show. Decode opens the file, picks one video stream and alternates between
 * feeding the decoder a packet and collecting whatever frames are ready, with a last flush at the
 * end of the file. The scoring enlarges each source picture as the video should show it, reduces
 * both sides to their nearest palette colour and counts the differences. FFmpeg failures are
 * turned into exceptions, so the FFmpeg objects live in a struct whose destructor frees them.
 */
#include "tests/support/video.h"

#include <cstdlib>
#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "picture/palette.h"

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, reason, sizeof reason);
    throw std::runtime_error(what + ": " + reason);
}

// Frees what has been set up so far, whether Decode returns or Fail throws halfway. The pointers
// start out null and FFmpeg's free functions accept that, so a failure at the first step needs no
// special case.
struct SDecoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* convert = nullptr;
    ~SDecoding() {
        sws_freeContext(convert);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
};

}  // namespace

DecodedVideo Decode(const std::string& path) {
    SDecoding d;
    int error = avformat_open_input(&d.format, path.c_str(), nullptr, nullptr);
    if (error < 0) Fail("avformat_open_input " + path, error);
    error = avformat_find_stream_info(d.format, nullptr);
    if (error < 0) Fail("avformat_find_stream_info", error);
    const AVCodec* codec = nullptr;
    // Returns the stream's index or a negative error, and also sets the decoder; a stream without
    // a decoder counts as an error, so codec is set once the check has passed.
    const int index = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) Fail("av_find_best_stream", index);
    const AVStream* stream = d.format->streams[index];
    d.decoder = avcodec_alloc_context3(codec);
    // Must come before avcodec_open2: in MP4 the decoder's setup data sits in the stream's
    // parameters, not necessarily in the packets.
    error = avcodec_parameters_to_context(d.decoder, stream->codecpar);
    if (error < 0) Fail("avcodec_parameters_to_context", error);
    error = avcodec_open2(d.decoder, codec, nullptr);
    if (error < 0) Fail("avcodec_open2", error);

    DecodedVideo video;
    video.codec = codec->name;
    video.pixelFormat = static_cast<AVPixelFormat>(stream->codecpar->format);
    video.profile = stream->codecpar->profile;
    video.colorSpace = stream->codecpar->color_space;
    video.colorRange = stream->codecpar->color_range;
    video.width = stream->codecpar->width;
    video.height = stream->codecpar->height;
    video.frameRate = stream->avg_frame_rate;
    video.timeBase = stream->time_base;
    video.duration = stream->duration;

    // Collects every frame that is ready. EAGAIN means the decoder wants another packet and EOF
    // that it has been flushed; neither is a failure.
    auto take = [&] {
        for (;;) {
            const int got = avcodec_receive_frame(d.decoder, d.frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            if (got < 0) Fail("avcodec_receive_frame", got);
            const AVFrame* f = d.frame;
            const auto format = static_cast<AVPixelFormat>(f->format);
            d.convert = sws_getCachedContext(d.convert, f->width, f->height, format, f->width, f->height,
                                             AV_PIX_FMT_BGRA, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr,
                                             nullptr);
            if ((av_pix_fmt_desc_get(format)->flags & AV_PIX_FMT_FLAG_RGB) == 0) {
                const int matrix = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
                // Set again for each frame, since the cached context is replaced when size or
                // format changes. The output is full range, and 0, 1 << 16, 1 << 16 leave
                // brightness, contrast and saturation alone (16.16 fixed point, so 1.0).
                sws_setColorspaceDetails(d.convert, sws_getCoefficients(matrix),
                                         f->color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                                         sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            }
            Picture picture(static_cast<std::size_t>(f->width * f->height));
            // swscale writes straight into the picture, so CColor has to be four bytes in the
            // order blue, green, red, alpha, with no gap between rows.
            std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(picture.data())};
            const int strides[1] = {f->width * 4};
            sws_scale(d.convert, f->data, f->linesize, 0, f->height, planes, strides);
            video.pts.push_back(f->best_effort_timestamp);
            video.pictures.push_back(std::move(picture));
        }
    };
    while ((error = av_read_frame(d.format, d.packet)) >= 0) {
        if (d.packet->stream_index == index) {
            video.packetSizes.push_back(d.packet->size);
            video.keyPackets += (d.packet->flags & AV_PKT_FLAG_KEY) != 0;
            // Cannot be refused with EAGAIN here, because take() has emptied the decoder after the
            // packet before.
            const int sent = avcodec_send_packet(d.decoder, d.packet);
            if (sent < 0) Fail("avcodec_send_packet", sent);
        }
        av_packet_unref(d.packet);
        take();
    }
    if (error != AVERROR_EOF) Fail("av_read_frame", error);
    // A null packet starts the flush: frames the decoder still holds for reordering come out in
    // the take() below, and without it the last pictures could be missing.
    avcodec_send_packet(d.decoder, nullptr);
    take();
    return video;
}

Picture Padded(const Picture& picture, int width, int height, int scale) {
    // Odd sides gain one pixel: 5 cells at scale 3 give 15 + 1 = 16. The extra column is on the
    // right and the extra row at the bottom.
    const int paddedWidth = width * scale + width * scale % 2;
    const int paddedHeight = height * scale + height * scale % 2;
    Picture padded(static_cast<std::size_t>(paddedWidth * paddedHeight), BACKGROUND);
    for (int y = 0; y < height * scale; ++y)
        for (int x = 0; x < width * scale; ++x)
            padded[static_cast<std::size_t>(y * paddedWidth + x)] =
                picture[static_cast<std::size_t>(y / scale * width + x / scale)];
    return padded;
}

// Returns 0 for the background and 1 to 3 for the palette's colours. Alpha is ignored, and on a
// tie the lower index wins because only a smaller distance replaces the best.
int NearestColour(CColor pixel) {
    const CColor colours[] = {BACKGROUND, PALETTE.colours[0], PALETTE.colours[1], PALETTE.colours[2]};
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 4; ++i) {
        const long dr = pixel.r - colours[i].r, dg = pixel.g - colours[i].g, db = pixel.b - colours[i].b;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

long WrongColours(const DecodedVideo& video, const std::vector<Picture>& pictures, int width, int height,
                  int scale) {
    long wrong = 0;
    // Frames beyond the shorter list are not counted, so a caller has to compare the number of
    // frames separately. Each decoded picture needs at least as many pixels as its padded
    // counterpart.
    for (std::size_t i = 0; i < std::min(video.pictures.size(), pictures.size()); ++i) {
        const Picture expected = Padded(pictures[i], width, height, scale);
        for (std::size_t p = 0; p < expected.size(); ++p)
            wrong += NearestColour(video.pictures[i][p]) != NearestColour(expected[p]);
    }
    return wrong;
}
