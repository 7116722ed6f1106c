// The PNG writer, its files read back with libpng: the pixels, the text chunks
// and the sRGB chunk as asked, and libpng's failure as a CWriteError.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "output/png_writer.h"
#include "run/lab_error.h"
#include "tests/support/files.h"

namespace {

class PngWriterTest : public ScratchTest {
protected:
    // 3 x 2 pixels, each channel different.
    std::vector<CColor> pixels = {CColor(255, 0, 0), CColor(0, 255, 0), CColor(0, 0, 255),
                                  CColor(1, 2, 3),   CColor(250, 128, 7), CColor(0, 0, 0)};

    std::string Write(const std::string& name, const SPngInfo& info) {
        FILE* out = std::fopen(Path(name).c_str(), "wb");
        // The 3 and 2 must match the six entries of pixels, which are read row by row. WritePng
        // leaves the stream open, and closing it here flushes the file before a test reads it
        // back.
        WritePng(out, pixels.data(), 3, 2, info);
        std::fclose(out);
        return Path(name);
    }
};

TEST_F(PngWriterTest, WritesThePixelsAndWhatTheInfoAsksFor) {
    SPngInfo saved;  // as the viewer's 'S' writes
    saved.srgb = false;
    saved.texts = {{"Title", "a title"}, {"Description", "seed 7, step 3; threshold 0.3, 0.375 (3/8) from 2"}};
    // The chunk lists are compared whole and in order. A default info gives sRGB and no text; the
    // saved one gives no sRGB and one tEXt for each of its two entries, ahead of IDAT.
    const struct {
        const char* name;
        SPngInfo info;
        std::vector<std::string> chunks;
    } cases[] = {
        {"replay.png", SPngInfo{}, {"IHDR", "sRGB", "IDAT", "IEND"}},
        {"saved.png", saved, {"IHDR", "tEXt", "tEXt", "IDAT", "IEND"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.info);
        const Image image = ReadPng(path);
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        // Index i runs along the rows, so i = 4 is the middle pixel of the second row. The size
        // assertions above come first so that a wrong size ends the test before any pixel is
        // compared.
        for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(image.words[i], pixels[i].Word()) << i;
        EXPECT_EQ(PngChunks(path), c.chunks);
        EXPECT_EQ(ReadPngTexts(path), (std::map<std::string, std::string>(c.info.texts.begin(), c.info.texts.end())));
    }
}

TEST_F(PngWriterTest, AFailedWriteThrowsLibpngsReason) {
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before it is reopened. It must exist already, since mode "rb" does not create one.
    std::ofstream(Path("old.png")) << "x";
    FILE* readOnly = std::fopen(Path("old.png").c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    try {
        WritePng(readOnly, pixels.data(), 3, 2);
        ADD_FAILURE() << "a stream that cannot be written took the picture";
    } catch (const CWriteError& e) {
        // This is libpng's own wording for a short write, expected unchanged, with no path or
        // prefix added.
        EXPECT_EQ(std::string(e.what()), "Write Error");
    }
    std::fclose(readOnly);
}

}  // namespace
