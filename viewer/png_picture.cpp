// The one file that uses libpng.
#include "png_picture.h"

#include <csetjmp>
#include <png.h>

#include "screen_image.h"

bool write_png_picture(std::FILE* out, const GraphicsSurface& surface)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    // One bit a pixel in grey: 0 is black, 1 is white.
    png_set_IHDR(png, info, HIRES_WIDTH, MONITOR_HEIGHT, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < MONITOR_HEIGHT; ++y) {
        PackedRow row = packed_hires_row(surface, source_row(y, MONITOR_HEIGHT, HIRES_HEIGHT));
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
