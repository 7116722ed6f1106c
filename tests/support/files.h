// What the tests of the lab's files share: a scratch folder per test, and the
// files read back with the real libraries (text, CSV fields, PNG pixels and
// chunks, GIF frames).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A fresh folder per test, removed with everything in it afterwards.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> Files() const;

private:
    std::string dir_;
};

std::string ReadText(const std::string& path);
std::vector<std::string> SplitLines(const std::string& text);
std::vector<std::string> SplitFields(const std::string& line);

// Pixels as 0xAARRGGBB words, row-major.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> words;
    std::uint32_t At(int x, int y) const { return words[static_cast<std::size_t>(y * width + x)]; }
};

Image ReadPng(const std::string& path);
// keyword -> text of every tEXt chunk; empty on failure (which fails the test).
std::map<std::string, std::string> ReadPngTexts(const std::string& path);
// The names of the file's chunks in order ("IHDR", "sRGB", "IDAT", ...).
std::vector<std::string> PngChunks(const std::string& path);

struct GifFrame {
    int left, top, width, height;
    int delayCs;
    Image composed;  // what a viewer shows once this frame is drawn over the ones before
};
// Every frame's place and delay; composed only for the frames listed (from 0)
// and the last one, since a whole run's pictures would fill the memory.
std::vector<GifFrame> ReadGif(const std::string& path, const std::vector<int>& composed = {});
