// Snapshots of the screen as PNG files (8-bit RGB), for tests and demos.
#include "ce_screen.h"

#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace cehost {
namespace {

// Only plain locals here: libpng reports errors by longjmp.
bool WriteRows(FILE *file, png_bytep *rows, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const std::string &host_path, const uint32_t *rgb, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<png_byte> bytes(size_t(width) * height * 3);
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) {
        rows[y] = &bytes[size_t(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            uint32_t c = rgb[size_t(y) * width + x];
            rows[y][x * 3] = png_byte(c >> 16);
            rows[y][x * 3 + 1] = png_byte(c >> 8);
            rows[y][x * 3 + 2] = png_byte(c);
        }
    }
    // Written beside the target and renamed, so a reader never sees half a file.
    std::string temp = host_path + ".part";
    FILE *file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return false;
    bool ok = WriteRows(file, rows.data(), width, height);
    ok = (std::fclose(file) == 0) && ok;
    if (ok)
        ok = std::rename(temp.c_str(), host_path.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

}  // namespace cehost
