/*
 * Encodes a pixel array as a PNG through libpng. SavePngFile first builds everything libpng will
 * point at (packed RGB bytes, row pointers, text chunks), then opens the output and has WriteRows
 * encode into its stream. A libpng failure leaves its reason in error, and a CLabError thrown
 * while opening, writing or committing becomes a false return with that error's text.
 */
#include "output/png_save.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "run/lab_error.h"
#include "output/output_file.h"

namespace {

// libpng's failures end in a longjmp back to here; everything that owns
// memory is made before the setjmp and only read after it.
bool WriteRows(FILE* out, std::vector<png_bytep>& rows, int width, int height, std::vector<png_text>& chunks,
               std::string& error) {
    // With no handlers given, libpng uses its own, which print the message and longjmp, so the
    // reasons set here are fixed texts.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        error = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng could not start";
        return false;
    }
    // Returns 0 on the direct call and non-zero after a failure below. png and info are not
    // reassigned after it, so both can still be destroyed here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed to write the picture";
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Must precede png_write_info, which writes the chunks set so far ahead of the image data.
    png_set_text(png, info, chunks.data(), static_cast<int>(chunks.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool SavePngFile(const std::string& path, const CColor* pixels, int width, int height, const PngTexts& texts,
                 std::string& error) {
    const std::size_t w = static_cast<std::size_t>(width);
    std::vector<png_byte> rgb(w * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < w * static_cast<std::size_t>(height); ++i) {
        rgb[3 * i] = pixels[i].r;
        rgb[3 * i + 1] = pixels[i].g;
        rgb[3 * i + 2] = pixels[i].b;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    // At width 4, row 2 starts at byte 2 * 4 * 3 = 24. The pointers lead into rgb, which must not
    // be resized from here on.
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = rgb.data() + y * w * 3;
    // libpng takes non-const char pointers but only reads through them.
    std::vector<std::string> keys;
    std::vector<std::string> values;
    for (const auto& [key, value] : texts) {
        keys.push_back(key);
        values.push_back(value);
    }
    // Filled only once keys and values are complete: a later push_back could reallocate them and
    // leave these pointers dangling.
    std::vector<png_text> chunks(texts.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = keys[i].data();
        chunks[i].text = values[i].data();
        chunks[i].text_length = values[i].size();
    }
    try {
        COutputFile file(path);
        if (!WriteRows(file.Stream(), rows, width, height, chunks, error)) file.Fail(error);
        file.Commit();
    } catch (const CLabError& e) {
        error = e.what();
        return false;
    }
    return true;
}
