// The one file that uses libpng.
#include "png_picture.h"

#include <array>
#include <csetjmp>
#include <png.h>

#include "screen_image.h"

namespace {

// Four bits a pixel, indexes into the 16-colour palette, two pixels a byte.
void write_colour_rows(png_structp png, png_infop info, const GraphicsSurface& surface)
{
    png_set_IHDR(png, info, HIRES_WIDTH, MONITOR_HEIGHT, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int c = 0; c < 16; ++c) {
        // Entry c holds the colour of pixel value c, so the rows can store pixel values directly
        // as palette indexes.
        Rgb rgb = screen_rgb(surface, static_cast<std::uint8_t>(c));
        palette[c] = {rgb.red, rgb.green, rgb.blue};
    }
    png_set_PLTE(png, info, palette, 16);
    // Writes the header chunks, so the palette must be set before this and the rows can only
    // follow it.
    png_write_info(png, info);
    std::array<png_byte, HIRES_WIDTH / 2> row;
    for (int y = 0; y < MONITOR_HEIGHT; ++y) {
        int source = source_row(y, MONITOR_HEIGHT, HIRES_HEIGHT);
        // The left pixel goes in the high four bits, as PNG expects: values 3 and 12 give 0x3C.
        // The mask keeps the right pixel from spilling into the left one's bits.
        for (int x = 0; x < HIRES_WIDTH; x += 2)
            row[static_cast<std::size_t>(x / 2)] =
                static_cast<png_byte>(surface.pixel(x, source) << 4 | (surface.pixel(x + 1, source) & 15));
        png_write_row(png, row.data());
    }
}

}

bool write_png_picture(std::FILE* out, const GraphicsSurface& surface)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Errors raised inside write_colour_rows land here too, since it uses the same png struct. Its
    // locals are skipped over without destructors, so they must stay trivially destructible.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    // Two colours fit in one bit a pixel without a palette; only a screen with more takes the
    // four-bit form.
    if (screen_colours(surface) > 2) {
        write_colour_rows(png, info, surface);
    } else {
        // One bit a pixel in grey: 0 is black, 1 is white.
        png_set_IHDR(png, info, HIRES_WIDTH, MONITOR_HEIGHT, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < MONITOR_HEIGHT; ++y) {
            PackedRow row = packed_hires_row(surface, source_row(y, MONITOR_HEIGHT, HIRES_HEIGHT));
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
