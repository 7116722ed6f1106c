// The video writer, its MP4 files read back with FFmpeg's own demuxer and
// decoder: one frame per picture, frame i at exactly i / fps seconds, the size
// rounded up to even with the padding in the background colour, the index
// ahead of the frames, and the pictures themselves. The lossless path (RGB at
// quantiser 0) must give every pixel back exactly, which pins down pixel order,
// strides and padding; the lossy yuv420p path that players get is held to a
// stated error instead.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "picture/palette.h"
#include "output/gif_writer.h"
#include "output/output_file.h"
#include "output/video_writer.h"
#include "run/lab_error.h"
#include "tests/support/files.h"
#include "tests/support/video.h"

namespace {

// Run-like pictures: squares of side `size` on a `pitch` over the background,
// each cell empty or of one of the two kinds, and from one picture to the next
// one agent moving to an empty cell, so that two squares change colour.
std::vector<Picture> RunLikePictures(int width, int height, int pitch, int size, int count) {
    const int cols = (width + pitch - 1) / pitch;
    const int rows = (height + pitch - 1) / pitch;
    std::mt19937 random(20240501u);
    std::vector<int> codes(static_cast<std::size_t>(cols * rows));
    for (int& code : codes) code = static_cast<int>(random() % 3);
    // With one cell there is nowhere to move: the cell changes colour instead.
    const bool moves = codes.size() > 1;
    if (moves) {
        codes[0] = 0;  // at least one empty cell and one agent to move into it
        codes[1] = 1;
    }
    std::vector<Picture> pictures;
    for (int k = 0; k < count; ++k) {
        if (k > 0 && !moves) codes[0] = (codes[0] + 1) % 3;
        if (k > 0 && moves) {
            std::size_t from, to;
            do {
                from = random() % codes.size();
                to = random() % codes.size();
            } while (codes[from] == 0 || codes[to] != 0);
            std::swap(codes[from], codes[to]);
        }
        Picture picture(static_cast<std::size_t>(width * height), BACKGROUND);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (x % pitch < size && y % pitch < size)
                    picture[static_cast<std::size_t>(y * width + x)] =
                        PALETTE.colours[codes[static_cast<std::size_t>(y / pitch * cols + x / pitch)]];
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The file's top-level MP4 boxes, in order.
std::vector<std::string> TopLevelBoxes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> boxes;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        std::uint64_t size = 0;
        for (std::size_t i = 0; i < 4; ++i) size = size << 8 | bytes[at + i];
        if (size == 1 && at + 16 <= bytes.size()) {  // a 64-bit size follows the name
            size = 0;
            for (std::size_t i = 8; i < 16; ++i) size = size << 8 | bytes[at + i];
        }
        boxes.emplace_back(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        if (size < 8) break;
        at += size;
    }
    return boxes;
}

std::size_t PositionOf(const std::vector<std::string>& boxes, const std::string& name) {
    return static_cast<std::size_t>(std::find(boxes.begin(), boxes.end(), name) - boxes.begin());
}

long FileSize(const std::string& path) {
    return static_cast<long>(std::ifstream(path, std::ios::binary | std::ios::ate).tellg());
}

struct VideoCase {
    const char* name;
    int width, height, fps;
    int pitch, size;  // of the pictures' squares
    int frames;
    int scale = 1;  // video pixels a side for each picture pixel
};

std::string CaseName(const ::testing::TestParamInfo<VideoCase>& info) { return info.param.name; }

class VideoTest : public ScratchTest {
protected:
    // Writes the pictures the way the lab does: through a COutputFile's
    // temporary stream, committed onto its name.
    std::string Write(const std::string& name, int width, int height, int fps, const std::vector<Picture>& pictures,
                      const SVideoOptions& options = {}) {
        COutputFile file(Path(name));
        CVideoWriter video(file.Stream(), width, height, fps, options);
        for (const Picture& picture : pictures) video.Add(picture.data());
        EXPECT_EQ(video.Frames(), static_cast<int>(pictures.size()));
        EXPECT_EQ(video.VideoWidth(), width * options.scale + width * options.scale % 2);
        EXPECT_EQ(video.VideoHeight(), height * options.scale + height * options.scale % 2);
        video.Finish();
        file.Commit();
        return Path(name);
    }

    // What every video must be, whatever its pixels: H.264, one frame per
    // picture at i / fps seconds, the last one lasting a frame too, the even
    // size, and the index ahead of the frames.
    static void CheckFramesAndTiming(const DecodedVideo& video, const std::string& path, const VideoCase& c) {
        EXPECT_EQ(video.codec, "h264");
        EXPECT_EQ(video.width, c.width * c.scale + c.width * c.scale % 2);
        EXPECT_EQ(video.height, c.height * c.scale + c.height * c.scale % 2);
        EXPECT_EQ(av_cmp_q(video.frameRate, AVRational{c.fps, 1}), 0)
            << video.frameRate.num << "/" << video.frameRate.den;
        ASSERT_EQ(static_cast<int>(video.pts.size()), c.frames);
        // pts * num / den == i / fps, in integers.
        const AVRational tb = video.timeBase;
        for (std::size_t i = 0; i < video.pts.size(); ++i)
            EXPECT_EQ(video.pts[i] * tb.num * c.fps, static_cast<std::int64_t>(i) * tb.den)
                << "frame " << i << " at " << video.pts[i] << " x " << tb.num << "/" << tb.den;
        EXPECT_EQ(video.duration * tb.num * c.fps, static_cast<std::int64_t>(c.frames) * tb.den);
        const std::vector<std::string> boxes = TopLevelBoxes(path);
        EXPECT_LT(PositionOf(boxes, "mdat"), boxes.size());
        EXPECT_LT(PositionOf(boxes, "moov"), PositionOf(boxes, "mdat")) << "faststart: the index first";
    }
};

// Lossless: every pixel back exactly, the padding in the background colour.
// Squares of 2 on a pitch of 3 put single-pixel gutters everywhere, so a
// stride, row or byte-order mistake cannot hide.
class LosslessVideoTest : public VideoTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(LosslessVideoTest, GivesBackEveryPictureExactly) {
    const VideoCase& c = GetParam();
    const std::vector<Picture> pictures = RunLikePictures(c.width, c.height, c.pitch, c.size, c.frames);
    SVideoOptions options;
    options.lossless = true;
    options.scale = c.scale;
    const std::string path = Write("lossless.mp4", c.width, c.height, c.fps, pictures, options);
    const DecodedVideo video = Decode(path);

    CheckFramesAndTiming(video, path, c);
    EXPECT_EQ(video.profile, FF_PROFILE_H264_HIGH_444_PREDICTIVE);
    EXPECT_EQ(video.pixelFormat, AV_PIX_FMT_GBRP);
    for (std::size_t i = 0; i < std::min(video.pictures.size(), pictures.size()); ++i) {
        const Picture expected = Padded(pictures[i], c.width, c.height, c.scale);
        int wrong = 0;
        for (std::size_t p = 0; p < expected.size(); ++p) wrong += video.pictures[i][p].Word() != expected[p].Word();
        EXPECT_EQ(wrong, 0) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LosslessVideoTest,
                         ::testing::Values(VideoCase{"Even", 48, 32, 20, 3, 2, 12},
                                           VideoCase{"OddBoth", 41, 27, 7, 3, 2, 12},
                                           VideoCase{"OddWidth", 41, 32, 30, 3, 2, 5},
                                           VideoCase{"OnePixel", 1, 1, 1, 3, 1, 3},
                                           VideoCase{"ScaledOdd", 41, 27, 20, 1, 1, 6, 2},
                                           VideoCase{"ScaledByThree", 15, 9, 20, 3, 2, 4, 3}),
                         CaseName);

// Lossy, as players get it: yuv420p H.264 in a profile browsers play, tagged
// BT.709 limited range, and close to the pictures.
//
// yuv420p keeps one chroma sample per 2 x 2 pixels, and x264 at crf 18 still
// disturbs a few pixels beside an edge within its transform blocks, so pixels
// are judged in two groups. Flat pixels, whose whole neighbourhood within
// FLAT_REACH pixels is one colour in the padded picture, must be right on
// average (measured about 1.2 per channel; reading BT.709 as BT.601 gives
// about 10) and never far off (measured at most 16; swapped red and blue, a
// shifted row or a picture out of order give 100 and more). Over all pixels,
// edges included, the mean is bounded loosely (measured about 3.4), as colour
// shared across an edge is the price of 4:2:0.
constexpr int FLAT_REACH = 2;
constexpr double FLAT_MEAN_MAX_ERROR = 3.0;
constexpr int FLAT_MAX_ERROR = 24;
constexpr double MEAN_MAX_ERROR = 5.0;

class LossyVideoTest : public VideoTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(LossyVideoTest, IsPlayableAndCloseToThePictures) {
    const VideoCase& c = GetParam();
    const std::vector<Picture> pictures = RunLikePictures(c.width, c.height, c.pitch, c.size, c.frames);
    const std::string path = Write("lossy.mp4", c.width, c.height, c.fps, pictures);
    const DecodedVideo video = Decode(path);

    CheckFramesAndTiming(video, path, c);
    EXPECT_EQ(video.pixelFormat, AV_PIX_FMT_YUV420P);
    EXPECT_TRUE(video.profile == FF_PROFILE_H264_HIGH || video.profile == FF_PROFILE_H264_MAIN ||
                video.profile == FF_PROFILE_H264_CONSTRAINED_BASELINE)
        << "profile " << video.profile;
    EXPECT_EQ(video.colorSpace, AVCOL_SPC_BT709);
    EXPECT_EQ(video.colorRange, AVCOL_RANGE_MPEG);

    const int w = video.width, h = video.height;
    for (std::size_t i = 0; i < std::min(video.pictures.size(), pictures.size()); ++i) {
        const Picture expected = Padded(pictures[i], c.width, c.height, c.scale);
        const Picture& got = video.pictures[i];
        auto at = [w](const Picture& picture, int x, int y) { return picture[static_cast<std::size_t>(y * w + x)]; };
        auto flat = [&](int x, int y) {
            const std::uint32_t word = at(expected, x, y).Word();
            for (int v = std::max(0, y - FLAT_REACH); v <= std::min(h - 1, y + FLAT_REACH); ++v)
                for (int u = std::max(0, x - FLAT_REACH); u <= std::min(w - 1, x + FLAT_REACH); ++u)
                    if (at(expected, u, v).Word() != word) return false;
            return true;
        };
        long sum = 0, flatSum = 0;
        int flatPixels = 0, worstFlat = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const CColor e = at(expected, x, y), g = at(got, x, y);
                const int dr = std::abs(e.r - g.r), dg = std::abs(e.g - g.g), db = std::abs(e.b - g.b);
                sum += dr + dg + db;
                if (!flat(x, y)) continue;
                ++flatPixels;
                flatSum += dr + dg + db;
                worstFlat = std::max({worstFlat, dr, dg, db});
            }
        }
        ASSERT_GT(flatPixels, w * h / 10) << "frame " << i << ": too few flat pixels to judge";
        EXPECT_LT(static_cast<double>(flatSum) / (3.0 * flatPixels), FLAT_MEAN_MAX_ERROR) << "frame " << i;
        EXPECT_LE(worstFlat, FLAT_MAX_ERROR) << "frame " << i;
        EXPECT_LT(static_cast<double>(sum) / (3.0 * w * h), MEAN_MAX_ERROR) << "frame " << i;
    }
}

// Squares of 10 on a pitch of 12, as the window draws them.
INSTANTIATE_TEST_SUITE_P(Sizes, LossyVideoTest,
                         ::testing::Values(VideoCase{"Even", 48, 32, 20, 12, 10, 12},
                                           VideoCase{"OddBoth", 41, 27, 7, 12, 10, 12},
                                           VideoCase{"Window", 480, 480, 20, 12, 10, 8}),
                         CaseName);

// One cell a pixel: 4:2:0 would give four cells one colour sample, and red
// beside green comes out olive. Enlarged twice, every cell has its own sample
// and every pixel of it stays nearest to its own colour.
TEST_F(VideoTest, CellsOfOnePixelKeepTheirColoursWhenEnlarged) {
    constexpr int WIDTH = 64, HEIGHT = 48, FRAMES = 6;
    const std::vector<Picture> pictures = RunLikePictures(WIDTH, HEIGHT, 1, 1, FRAMES);
    SVideoOptions enlarged;
    enlarged.scale = 2;
    const DecodedVideo video = Decode(Write("enlarged.mp4", WIDTH, HEIGHT, 20, pictures, enlarged));
    ASSERT_EQ(video.pictures.size(), pictures.size());
    EXPECT_EQ(video.width, 2 * WIDTH);
    EXPECT_EQ(video.height, 2 * HEIGHT);
    EXPECT_EQ(WrongColours(video, pictures, WIDTH, HEIGHT, 2), 0);

    // The measure tells: at one pixel a cell the colours are lost.
    const DecodedVideo plain = Decode(Write("plain.mp4", WIDTH, HEIGHT, 20, pictures));
    EXPECT_GT(WrongColours(plain, pictures, WIDTH, HEIGHT, 1), static_cast<long>(FRAMES) * WIDTH * HEIGHT / 10);
}

// A run changes two squares a frame: H.264 should code those frames as small
// predictions of the last, with the one keyframe at the start. (The first
// frame is another matter: sharp squares cost H.264 several times what they
// cost the GIF, so whole files are not compared.) The GIF's later frames each
// spell out the box around the two squares, which on a large picture costs
// more than the video's.
TEST_F(VideoTest, LaterFramesOfARunCostLessThanTheGifs) {
    constexpr int SIDE = 1000, FRAMES = 30;
    const std::vector<Picture> pictures = RunLikePictures(SIDE, SIDE, 12, 10, FRAMES);
    const DecodedVideo video = Decode(Write("run.mp4", SIDE, SIDE, 20, pictures));

    long gifFirst = 0;
    {
        COutputFile file(Path("run.gif"));
        CGifWriter gif(file.Stream(), SIDE, SIDE,
                       {BACKGROUND, PALETTE.colours[0], PALETTE.colours[1], PALETTE.colours[2]}, 5);
        for (const Picture& picture : pictures) {
            gif.Add(picture.data());
            if (gif.Frames() == 1) gifFirst = std::ftell(file.Stream());
        }
        gif.Finish();
        file.Commit();
    }
    const long gifLater = FileSize(Path("run.gif")) - gifFirst;

    ASSERT_EQ(static_cast<int>(video.packetSizes.size()), FRAMES);
    EXPECT_EQ(video.keyPackets, 1);
    long videoLater = 0;
    for (std::size_t i = 1; i < video.packetSizes.size(); ++i) videoLater += video.packetSizes[i];
    EXPECT_LT(videoLater * 10, video.packetSizes[0]) << "the later frames are predicted, not coded anew";
    EXPECT_LT(videoLater, gifLater);
}

// With faststart the writer reads its frames back through the stream's
// descriptor; a stream that cannot be read is refused up front, and without
// faststart it is enough, the index then after the frames.
TEST_F(VideoTest, FaststartNeedsAStreamOpenForReading) {
    const std::vector<Picture> pictures = RunLikePictures(48, 32, 12, 10, 4);
    FILE* out = std::fopen(Path("plain.mp4").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_THROW(CVideoWriter(out, 48, 32, 20), CWriteError);
    {
        SVideoOptions options;
        options.faststart = false;
        CVideoWriter video(out, 48, 32, 20, options);
        for (const Picture& picture : pictures) video.Add(picture.data());
        video.Finish();
    }
    std::fclose(out);
    const std::vector<std::string> boxes = TopLevelBoxes(Path("plain.mp4"));
    EXPECT_LT(PositionOf(boxes, "mdat"), PositionOf(boxes, "moov"));
    EXPECT_LT(PositionOf(boxes, "moov"), boxes.size());
    EXPECT_EQ(Decode(Path("plain.mp4")).pictures.size(), pictures.size());
}

TEST_F(VideoTest, RefusesWhatItCannotWrite) {
    FILE* out = std::fopen(Path("x.mp4").c_str(), "w+b");
    ASSERT_NE(out, nullptr);
    SVideoOptions badCrf;
    badCrf.crf = 52;
    SVideoOptions noScale;
    noScale.scale = 0;
    SVideoOptions tooLarge;
    tooLarge.scale = MAX_VIDEO_SCALE + 1;
    struct Bad {
        int width, height, fps;
        SVideoOptions options;
    };
    for (const Bad& bad : {Bad{0, 32, 20, {}}, Bad{48, -1, 20, {}}, Bad{48, 32, 0, {}}, Bad{48, 32, 1001, {}},
                           Bad{48, 32, 20, badCrf}, Bad{48, 32, 20, noScale}, Bad{48, 32, 20, tooLarge}}) {
        SCOPED_TRACE(std::to_string(bad.width) + "x" + std::to_string(bad.height) + " at " +
                     std::to_string(bad.fps) + " crf " + std::to_string(bad.options.crf) + " scale " +
                     std::to_string(bad.options.scale));
        EXPECT_THROW(CVideoWriter(out, bad.width, bad.height, bad.fps, bad.options), CWriteError);
    }
    std::fclose(out);

    // MP4 goes back to fix sizes, which a pipe cannot.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    FILE* pipeOut = fdopen(ends[1], "wb");
    EXPECT_THROW(CVideoWriter(pipeOut, 48, 32, 20), CWriteError);
    std::fclose(pipeOut);
    close(ends[0]);
}

TEST_F(VideoTest, FinishesOnceAndOnlyWithAPicture) {
    const Picture picture = RunLikePictures(48, 32, 12, 10, 1)[0];
    FILE* out = std::fopen(Path("x.mp4").c_str(), "w+b");
    ASSERT_NE(out, nullptr);
    {
        CVideoWriter empty(out, 48, 32, 20);
        EXPECT_THROW(empty.Finish(), CWriteError);
    }
    std::rewind(out);
    {
        CVideoWriter video(out, 48, 32, 20);
        video.Add(picture.data());
        video.Finish();
        EXPECT_THROW(video.Add(picture.data()), CWriteError);
        EXPECT_THROW(video.Finish(), CWriteError);
    }
    std::fclose(out);
}

// A write that fails, at once or once the muxer flushes, ends in
// CWriteError carrying the system's reason.
TEST_F(VideoTest, AFailedWriteThrowsWithItsReason) {
    {
        std::ofstream(Path("old.mp4")) << "x";
    }
    struct Target {
        std::string path;
        const char* mode;
        bool faststart;
        int error;
    };
    const Target targets[] = {
        {"/dev/full", "r+b", true, ENOSPC},          // a full disk
        {Path("old.mp4"), "rb", false, EBADF},       // a stream not open for writing
    };
    const std::vector<Picture> pictures = RunLikePictures(96, 96, 12, 10, 20);
    for (const Target& target : targets) {
        SCOPED_TRACE(target.path);
        FILE* out = std::fopen(target.path.c_str(), target.mode);
        if (out == nullptr) {
            ADD_FAILURE() << "cannot open " << target.path << ": " << std::strerror(errno);
            continue;
        }
        SVideoOptions options;
        options.faststart = target.faststart;
        std::string message;
        try {
            CVideoWriter video(out, 96, 96, 20, options);
            for (const Picture& picture : pictures) video.Add(picture.data());
            video.Finish();
        } catch (const CWriteError& e) {
            message = e.what();
        }
        std::fclose(out);
        EXPECT_NE(message.find(std::strerror(target.error)), std::string::npos) << "got '" << message << "'";
    }
}

// x264 reports its settings and statistics through FFmpeg's log, which prints
// on standard error unless silenced; the lab's standard error is its own.
TEST_F(VideoTest, SaysNothingOnStandardError) {
    const std::vector<Picture> pictures = RunLikePictures(48, 32, 12, 10, 3);
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(sink), STDERR_FILENO);
    std::string error;
    try {
        Write("quiet.mp4", 48, 32, 20, pictures);
        FILE* full = std::fopen("/dev/full", "r+b");
        if (full != nullptr) {
            try {
                CVideoWriter video(full, 48, 32, 20);
                for (const Picture& picture : pictures) video.Add(picture.data());
                video.Finish();
            } catch (const CWriteError&) {
            }
            std::fclose(full);
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    const long said = std::ftell(sink);
    std::fclose(sink);
    EXPECT_EQ(error, "");
    EXPECT_EQ(said, 0);
}

}  // namespace
