// The one file that uses libpng.
#include "png_picture.h"

#include <array>
#include <cerrno>
#include <csetjmp>
#include <png.h>

#include "screen_image.h"

namespace {

// libpng's own words never reach the user: a failure ends in our one message.
[[noreturn]] void give_up(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void say_nothing(png_structp, png_const_charp) {}

// The rows at 4:3 inside margins of colour 0, packed bits (1 or 4) a pixel,
// the leftmost pixel in the top bits.
void write_rows(png_structp png, const GraphicsSurface& surface, int margin_x, int margin_y, int bits)
{
    std::array<png_byte, (HIRES_WIDTH + 2 * MAX_PNG_MARGIN) / 2 + 1> row;
    int height = MONITOR_HEIGHT + 2 * margin_y;
    for (int y = 0; y < height; ++y) {
        row.fill(0);
        int screen_y = y - margin_y;
        if (screen_y >= 0 && screen_y < MONITOR_HEIGHT) {
            int source = source_row(screen_y, MONITOR_HEIGHT, HIRES_HEIGHT);
            for (int x = 0; x < HIRES_WIDTH; ++x) {
                unsigned colour = bits == 4 ? surface.pixel(x, source) & 15u : surface.pixel(x, source) != 0;
                int at = (x + margin_x) * bits;
                row[static_cast<std::size_t>(at / 8)] |= static_cast<png_byte>(colour << (8 - bits - at % 8));
            }
        }
        png_write_row(png, row.data());
    }
}

}

bool write_png_picture(std::FILE* out, const GraphicsSurface& surface)
{
    return write_png_picture_in_margin(out, surface, 0, 0);
}

bool write_png_picture_in_margin(std::FILE* out, const GraphicsSurface& surface, int margin_x, int margin_y)
{
    if (margin_x < 0 || margin_y < 0 || margin_x > MAX_PNG_MARGIN || margin_y > MAX_PNG_MARGIN)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, give_up, say_nothing);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        // errno still says why the write failed.
        int saved = errno;
        png_destroy_write_struct(&png, &info);
        errno = saved;
        return false;
    }
    png_init_io(png, out);
    auto width = static_cast<png_uint_32>(HIRES_WIDTH + 2 * margin_x);
    auto height = static_cast<png_uint_32>(MONITOR_HEIGHT + 2 * margin_y);
    int bits = 1;
    if (screen_colours(surface) > 2) {
        // Four bits a pixel, indexes into the 16-colour palette.
        bits = 4;
        png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[16];
        for (int c = 0; c < 16; ++c) {
            Rgb rgb = screen_rgb(surface, static_cast<std::uint8_t>(c));
            palette[c] = {rgb.red, rgb.green, rgb.blue};
        }
        png_set_PLTE(png, info, palette, 16);
    } else {
        // One bit a pixel in grey: 0 is black, 1 is white.
        png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    png_write_info(png, info);
    write_rows(png, surface, margin_x, margin_y, bits);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
