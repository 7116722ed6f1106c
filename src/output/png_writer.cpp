#include "output/png_writer.h"

#include <png.h>

#include <csetjmp>

#include "run/lab_error.h"

namespace {

// libpng reports a failure here and jumps back to the setjmp in WriteRows.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// Warnings are libpng's own business; the lab's standard error is its own.
void OnWarning(png_structp, png_const_charp) {}

// Everything that owns memory is made by the caller, before the setjmp, and
// only read after it; reason is the caller's too. False with libpng's reason.
bool WriteRows(FILE* out, std::vector<png_bytep>& rows, int width, int height, std::vector<png_text>& chunks,
               bool srgb, std::string& reason) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, OnError, OnWarning);
    if (png == nullptr) {
        reason = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        reason = "libpng could not start";
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (!chunks.empty()) png_set_text(png, info, chunks.data(), static_cast<int>(chunks.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void WritePng(FILE* out, const CColor* pixels, int width, int height, const SPngInfo& info) {
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t count = w * static_cast<std::size_t>(height);
    std::vector<png_byte> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        rgb[3 * i] = pixels[i].r;
        rgb[3 * i + 1] = pixels[i].g;
        rgb[3 * i + 2] = pixels[i].b;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = rgb.data() + y * w * 3;
    // libpng takes non-const char pointers but only reads through them.
    std::vector<std::string> keys;
    std::vector<std::string> values;
    for (const auto& [key, value] : info.texts) {
        keys.push_back(key);
        values.push_back(value);
    }
    std::vector<png_text> chunks(info.texts.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = keys[i].data();
        chunks[i].text = values[i].data();
        chunks[i].text_length = values[i].size();
    }
    std::string reason;
    if (!WriteRows(out, rows, width, height, chunks, info.srgb, reason)) throw CWriteError(reason);
}
