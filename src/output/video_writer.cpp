#include "output/video_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "run/lab_error.h"

namespace {

constexpr int IO_BUFFER_SIZE = 64 * 1024;
constexpr int MAX_CRF = 51;

std::string Reason(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(error, text, sizeof text) < 0) return "FFmpeg error " + std::to_string(error);
    return text;
}

[[noreturn]] void Throw(const std::string& what, int error) {
    throw CWriteError(what + ": " + Reason(error));
}

int ErrnoError() { return AVERROR(errno != 0 ? errno : EIO); }

// Owns the options handed to an open call, which leaves the ones it did not take.
struct SDictionary {
    AVDictionary* entries = nullptr;
    ~SDictionary() { av_dict_free(&entries); }
    void Set(const char* key, const std::string& value) {
        const int error = av_dict_set(&entries, key, value.c_str(), 0);
        if (error < 0) Throw(std::string("av_dict_set ") + key, error);
    }
};

std::int64_t FileSize(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return ErrnoError();
    return static_cast<std::int64_t>(status.st_size);
}

// The muxer writes through the caller's stream, flushed at once so that the
// file descriptor already holds every byte when faststart reads them back.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
int WriteToStream(void* opaque, const std::uint8_t* data, int size) {
#else
int WriteToStream(void* opaque, std::uint8_t* data, int size) {
#endif
    FILE* out = static_cast<FILE*>(opaque);
    errno = 0;
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), out) != static_cast<std::size_t>(size))
        return ErrnoError();
    if (std::fflush(out) != 0) return ErrnoError();
    return size;
}

std::int64_t SeekStream(void* opaque, std::int64_t offset, int whence) {
    FILE* out = static_cast<FILE*>(opaque);
    errno = 0;
    if ((whence & AVSEEK_SIZE) != 0) {
        if (std::fflush(out) != 0) return ErrnoError();
        return FileSize(fileno(out));
    }
    if (fseeko(out, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0) return ErrnoError();
    const off_t at = ftello(out);
    return at < 0 ? ErrnoError() : static_cast<std::int64_t>(at);
}

// Faststart makes room for the index at the front by moving the frames up,
// reading them through a second context that it opens on its own output's
// name. Here that context reads the same file through the descriptor, at a
// position of its own.
struct SReadBack {
    int fd;
    std::int64_t position;
};

int ReadBack(void* opaque, std::uint8_t* data, int size) {
    SReadBack* back = static_cast<SReadBack*>(opaque);
    const ssize_t got = pread(back->fd, data, static_cast<std::size_t>(size), static_cast<off_t>(back->position));
    if (got < 0) return ErrnoError();
    if (got == 0) return AVERROR_EOF;
    back->position += got;
    return static_cast<int>(got);
}

std::int64_t SeekBack(void* opaque, std::int64_t offset, int whence) {
    SReadBack* back = static_cast<SReadBack*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) return FileSize(back->fd);
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += back->position;
            break;
        case SEEK_END: {
            const std::int64_t size = FileSize(back->fd);
            if (size < 0) return size;
            offset += size;
            break;
        }
        default:
            return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    back->position = offset;
    return offset;
}

int OpenReadBack(AVFormatContext* format, AVIOContext** pb, const char* /*url*/, int flags,
                 AVDictionary** /*options*/) {
    // The muxer has only the one output; nothing else may be opened.
    if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
    SReadBack* back = new (std::nothrow) SReadBack{fileno(static_cast<FILE*>(format->opaque)), 0};
    auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_SIZE));
    *pb = back != nullptr && buffer != nullptr
              ? avio_alloc_context(buffer, IO_BUFFER_SIZE, 0, back, ReadBack, nullptr, SeekBack)
              : nullptr;
    if (*pb == nullptr) {
        av_free(buffer);
        delete back;
        return AVERROR(ENOMEM);
    }
    return 0;
}

int CloseReadBack(AVFormatContext* /*format*/, AVIOContext* pb) {
    delete static_cast<SReadBack*>(pb->opaque);
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    return 0;
}

// A side of the video: the picture's times the scale, rounded up to even; 0
// when that does not fit an int.
int EvenSide(int side, int scale) {
    if (side <= 0 || scale < 1 || scale > MAX_VIDEO_SCALE) return side;
    const long long scaled = static_cast<long long>(side) * scale;
    const long long even = scaled + scaled % 2;
    return even > std::numeric_limits<int>::max() ? 0 : static_cast<int>(even);
}

}  // namespace

void CVideoWriter::SFree::operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
void CVideoWriter::SFree::operator()(AVFormatContext* p) const { avformat_free_context(p); }
void CVideoWriter::SFree::operator()(AVIOContext* p) const {
    // The context may have replaced the buffer it was given.
    av_freep(&p->buffer);
    avio_context_free(&p);
}
void CVideoWriter::SFree::operator()(AVFrame* p) const { av_frame_free(&p); }
void CVideoWriter::SFree::operator()(AVPacket* p) const { av_packet_free(&p); }
void CVideoWriter::SFree::operator()(SwsContext* p) const { sws_freeContext(p); }

CVideoWriter::CVideoWriter(FILE* out, int width, int height, int fps, const SVideoOptions& options)
    : width_(width),
      height_(height),
      videoWidth_(EvenSide(width, options.scale)),
      videoHeight_(EvenSide(height, options.scale)),
      options_(options) {
    if (width <= 0 || height <= 0) throw CWriteError("a video needs pictures of at least one pixel");
    if (options.scale < 1 || options.scale > MAX_VIDEO_SCALE)
        throw CWriteError("a video's scale must be 1 to " + std::to_string(MAX_VIDEO_SCALE));
    if (videoWidth_ <= 0 || videoHeight_ <= 0) throw CWriteError("a video's pictures are too large");
    if (fps < 1 || fps > MAX_FPS)
        throw CWriteError("a video's frames per second must be 1 to " + std::to_string(MAX_FPS));
    if (options.crf < 0 || options.crf > MAX_CRF)
        throw CWriteError("a video's crf must be 0 to " + std::to_string(MAX_CRF));
    // The reasons travel in the exceptions; left alone, FFmpeg and x264 would
    // also talk on standard error.
    av_log_set_level(AV_LOG_QUIET);

    if (ftello(out) < 0)
        throw CWriteError(std::string("an MP4 file must be seekable: ") + std::strerror(errno));
    if (options.faststart && (fcntl(fileno(out), F_GETFL) & O_ACCMODE) != O_RDWR)
        throw CWriteError("faststart reads the video back, but its file is not open for reading");

    const char* encoderName = options.lossless ? "libx264rgb" : "libx264";
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (codec == nullptr) throw CWriteError(std::string("FFmpeg has no ") + encoderName + " encoder");

    AVFormatContext* format = nullptr;
    int error = avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr);
    if (error < 0) Throw("avformat_alloc_output_context2", error);
    format_.reset(format);
    stream_ = avformat_new_stream(format, nullptr);
    if (stream_ == nullptr) throw CWriteError("avformat_new_stream: out of memory");

    encoder_.reset(avcodec_alloc_context3(codec));
    if (encoder_ == nullptr) throw CWriteError("avcodec_alloc_context3: out of memory");
    AVCodecContext* encoder = encoder_.get();
    encoder->width = videoWidth_;
    encoder->height = videoHeight_;
    encoder->sample_aspect_ratio = AVRational{1, 1};
    encoder->time_base = AVRational{1, fps};
    encoder->framerate = AVRational{fps, 1};
    SDictionary settings;
    settings.Set("preset", "medium");
    if (options.lossless) {
        // The canvas's own byte order, so the pixels go in untouched.
        encoder->pix_fmt = AV_PIX_FMT_BGR0;
        settings.Set("qp", "0");
    } else {
        // Tagged, since players guess BT.709 or BT.601 from the size otherwise.
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->color_range = AVCOL_RANGE_MPEG;
        encoder->colorspace = AVCOL_SPC_BT709;
        encoder->color_primaries = AVCOL_PRI_BT709;
        encoder->color_trc = AVCOL_TRC_BT709;
        settings.Set("crf", std::to_string(options.crf));
    }
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    error = avcodec_open2(encoder, codec, &settings.entries);
    if (error < 0) Throw(std::string("opening the ") + encoderName + " encoder", error);
    error = avcodec_parameters_from_context(stream_->codecpar, encoder);
    if (error < 0) Throw("avcodec_parameters_from_context", error);
    stream_->time_base = encoder->time_base;
    stream_->avg_frame_rate = encoder->framerate;

    auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_SIZE));
    if (buffer == nullptr) throw CWriteError("av_malloc: out of memory");
    io_.reset(avio_alloc_context(buffer, IO_BUFFER_SIZE, 1, out, nullptr, WriteToStream, SeekStream));
    if (io_ == nullptr) {
        av_free(buffer);
        throw CWriteError("avio_alloc_context: out of memory");
    }
    format->pb = io_.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->opaque = out;
    format->io_open = OpenReadBack;
    format->io_close2 = CloseReadBack;

    SDictionary muxing;
    if (options.faststart) muxing.Set("movflags", "+faststart");
    error = avformat_write_header(format, &muxing.entries);
    if (error < 0) Throw("writing the video's header", error);

    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (frame_ == nullptr || packet_ == nullptr) throw CWriteError("av_frame_alloc: out of memory");
    frame_->format = encoder->pix_fmt;
    frame_->width = videoWidth_;
    frame_->height = videoHeight_;
    error = av_frame_get_buffer(frame_.get(), 0);
    if (error < 0) Throw("av_frame_get_buffer", error);

    if (!options.lossless) {
        // Area averaging: each chroma sample the mean of the pixels it covers, so
        // squares on even pixels keep their colour up to their edges.
        convert_.reset(sws_getContext(videoWidth_, videoHeight_, AV_PIX_FMT_BGRA, videoWidth_, videoHeight_,
                                      AV_PIX_FMT_YUV420P, SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (convert_ == nullptr) throw CWriteError("sws_getContext: no conversion from BGRA to yuv420p");
        // Full-range RGB in, limited-range BT.709 out, as the stream is tagged.
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        if (sws_setColorspaceDetails(convert_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16) < 0)
            throw CWriteError("sws_setColorspaceDetails: BT.709 refused");
    }
    if (videoWidth_ != width_ || videoHeight_ != height_)
        padded_.assign(static_cast<std::size_t>(videoWidth_) * static_cast<std::size_t>(videoHeight_),
                       options.padding);
}

CVideoWriter::~CVideoWriter() = default;

void CVideoWriter::Fill(const CColor* pixels) {
    const CColor* source = pixels;
    std::size_t stride = static_cast<std::size_t>(width_);
    if (!padded_.empty()) {
        // Only the picture's own pixels are copied; the padding keeps its colour.
        const int scale = options_.scale;
        const std::size_t videoStride = static_cast<std::size_t>(videoWidth_);
        const std::size_t rowBytes = static_cast<std::size_t>(width_) * static_cast<std::size_t>(scale) * sizeof(CColor);
        for (int y = 0; y < height_; ++y) {
            CColor* row = &padded_[static_cast<std::size_t>(y) * static_cast<std::size_t>(scale) * videoStride];
            const CColor* from = pixels + static_cast<std::size_t>(y) * stride;
            if (scale == 1) {
                std::memcpy(row, from, rowBytes);
                continue;
            }
            for (int x = 0; x < width_; ++x)
                std::fill_n(row + static_cast<std::size_t>(x) * static_cast<std::size_t>(scale),
                            static_cast<std::size_t>(scale), from[x]);
            for (int copy = 1; copy < scale; ++copy)
                std::memcpy(row + static_cast<std::size_t>(copy) * videoStride, row, rowBytes);
        }
        source = padded_.data();
        stride = videoStride;
    }
    if (options_.lossless) {
        for (int y = 0; y < videoHeight_; ++y)
            std::memcpy(frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0],
                        source + static_cast<std::size_t>(y) * stride,
                        static_cast<std::size_t>(videoWidth_) * sizeof(CColor));
        return;
    }
    const std::uint8_t* planes[1] = {reinterpret_cast<const std::uint8_t*>(source)};
    const int strides[1] = {static_cast<int>(stride * sizeof(CColor))};
    const int rows = sws_scale(convert_.get(), planes, strides, 0, videoHeight_, frame_->data, frame_->linesize);
    if (rows < 0) Throw("sws_scale", rows);
}

void CVideoWriter::Add(const CColor* pixels) {
    if (finished_) throw CWriteError("the video is already finished");
    // The encoder may still hold the last picture's buffer.
    int error = av_frame_make_writable(frame_.get());
    if (error < 0) Throw("av_frame_make_writable", error);
    Fill(pixels);
    frame_->pts = frames_;
    error = avcodec_send_frame(encoder_.get(), frame_.get());
    if (error < 0) Throw("encoding a picture", error);
    ++frames_;
    Drain();
}

void CVideoWriter::Drain() {
    for (;;) {
        int error = avcodec_receive_packet(encoder_.get(), packet_.get());
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return;
        if (error < 0) Throw("encoding a picture", error);
        // Every picture shows for one frame, the last one too.
        if (packet_->duration == 0) packet_->duration = 1;
        av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        error = av_interleaved_write_frame(format_.get(), packet_.get());
        if (error < 0) Throw("writing the video", error);
    }
}

void CVideoWriter::Finish() {
    if (finished_) throw CWriteError("the video is already finished");
    finished_ = true;
    if (frames_ == 0) throw CWriteError("a video needs at least one picture");
    int error = avcodec_send_frame(encoder_.get(), nullptr);
    if (error < 0) Throw("encoding the last pictures", error);
    Drain();
    error = av_write_trailer(format_.get());
    if (error < 0) Throw("writing the video's index", error);
    avio_flush(io_.get());
    if (io_->error < 0) Throw("writing the video", io_->error);
}
