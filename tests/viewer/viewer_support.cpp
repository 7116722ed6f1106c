#include "tests/viewer/viewer_support.h"

#include <png.h>

#include <cstdio>
#include <sstream>

#include "output/picture.h"

namespace {

// Reads the header chunks of an open PNG file, the text chunks among them;
// false when libpng cannot decode them. Nothing but libpng's calls lies
// between its setjmp and a jump back on an error.
bool ReadInfo(FILE* file, png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    return true;
}

// The text chunks of an open PNG file; false when it cannot be decoded. The
// caller owns and closes the file.
bool ReadTextChunks(FILE* file, std::map<std::string, std::string>& texts) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool read = ReadInfo(file, png, info);
    if (read) {
        png_textp chunks = nullptr;
        int count = 0;
        png_get_text(png, info, &chunks, &count);
        for (int i = 0; i < count; ++i) texts[chunks[i].key] = std::string(chunks[i].text, chunks[i].text_length);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return read;
}

}  // namespace

std::map<std::string, std::string> ReadPngTexts(const std::string& path) {
    std::map<std::string, std::string> texts;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return texts;
    }
    const bool decoded = ReadTextChunks(file, texts);
    std::fclose(file);
    if (!decoded) {
        ADD_FAILURE() << "cannot decode " << path;
        return {};
    }
    return texts;
}

Image PictureOf(const CWorld& world, int pitch) {
    CPicture picture(world.Width(), world.Height(), pitch);
    picture.Draw(world);
    Image image;
    image.width = picture.Width();
    image.height = picture.Height();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.words.push_back(picture.Pixel(x, y).Word());
    return image;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}
