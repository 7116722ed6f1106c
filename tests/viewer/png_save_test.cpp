// The PNG that 'S' writes: pixels and text chunks read back with libpng, and a
// failed write that leaves nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "tests/lab/lab_support.h"
#include "output/png_save.h"
#include "tests/viewer/viewer_support.h"

namespace {

// Each test writes into the scratch directory of its base class, and Files() lists what is there.
class PngSaveTest : public ScratchTest {
protected:
    // 3 x 2 pixels, each channel different.
    std::vector<CColor> pixels = {CColor(255, 0, 0), CColor(0, 255, 0), CColor(0, 0, 255),
                                  CColor(1, 2, 3),   CColor(250, 128, 7), CColor(0, 0, 0)};
};

TEST_F(PngSaveTest, WritesThePixelsAndTheTexts) {
    std::string error;
    const PngTexts texts = {{"Title", "a title"}, {"Description", "seed 7, step 3; threshold 0.3, 0.375 (3/8) from 2"}};
    ASSERT_TRUE(SavePngFile(Path("out.png"), pixels.data(), 3, 2, texts, error)) << error;
    EXPECT_EQ(Files(), std::vector<std::string>{"out.png"}) << "the temporary file is left over";
    const Image image = ReadPng(Path("out.png"));
    // Asserted rather than expected, as the loop below indexes image.words by the six source
    // pixels.
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(image.words[i], pixels[i].Word()) << i;
    // Compared as maps, so the order of the chunks in the file does not matter.
    const std::map<std::string, std::string> read = ReadPngTexts(Path("out.png"));
    EXPECT_EQ(read, (std::map<std::string, std::string>(texts.begin(), texts.end())));
}

TEST_F(PngSaveTest, ReplacesAnOlderFileWholeAndAsAPlainFopenWould) {
    std::string error;
    ASSERT_TRUE(SavePngFile(Path("out.png"), pixels.data(), 3, 2, {}, error)) << error;
    // The second picture is smaller, so its width shows that the first was replaced.
    ASSERT_TRUE(SavePngFile(Path("out.png"), pixels.data(), 1, 1, {}, error)) << error;
    EXPECT_EQ(ReadPng(Path("out.png")).width, 1);
    struct stat info {};
    ASSERT_EQ(stat(Path("out.png").c_str(), &info), 0);
    // umask can be read only by setting it, so it is put back at once. With a mask of 022 the file
    // should have mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(PngSaveTest, AFileThatCannotBeWrittenLeavesNothing) {
    std::string error;
    EXPECT_FALSE(SavePngFile(Path("missing/out.png"), pixels.data(), 3, 2, {}, error));
    EXPECT_EQ(error, "cannot write " + Path("missing/out.png") + ": No such file or directory");
    // A directory already holds the target name, so the write has to fail there. The final listing
    // shows that directory alone: it is still in place and no temporary file lies beside it.
    ASSERT_EQ(mkdir(Path("taken.png").c_str(), 0755), 0);
    EXPECT_FALSE(SavePngFile(Path("taken.png"), pixels.data(), 3, 2, {}, error));
    EXPECT_EQ(error, "cannot write " + Path("taken.png") + ": Is a directory");
    EXPECT_EQ(Files(), std::vector<std::string>{"taken.png"});
}

}  // namespace
