#include "tests/viewer/viewer_support.h"

#include <sstream>

#include "output/picture.h"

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
