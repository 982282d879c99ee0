// The one file that uses libsixel.
#include "sixel_picture.h"

#include <sixel/sixel.h>
#include <vector>

#include "screen_image.h"
#include "picture_layout.h"

namespace {

// The encoder hands over its output in pieces; priv is the std::string that encode_sixel passed to
// sixel_output_new, and each piece is added at its end.
int append_output(char* data, int size, void* priv)
{
    static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
    return size;
}

}

std::string encode_sixel(const GraphicsSurface& surface, std::int64_t width, std::int64_t height)
{
    // A 1000 by 750 graphic leaves 992 by 744 for the screen, still 4:3.
    std::int64_t inner_width = width - 2 * MARGIN_X, inner_height = height - 2 * MARGIN_Y;
    // Checked before the buffer is allocated; within the bound, width and height also fit the int
    // casts below.
    if (inner_width <= 0 || inner_height <= 0 || width * height > MAX_PICTURE_PIXELS)
        return {};
    // Colour 0, black, everywhere but the screen.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height));
    for (std::int64_t y = 0; y < inner_height; ++y) {
        unsigned char* row = pixels.data() + (y + MARGIN_Y) * width + MARGIN_X;
        for (std::int64_t x = 0; x < inner_width; ++x)
            row[x] = scaled_pixel_ink(surface, int(x), int(y), int(inner_width), int(inner_height)).colour;
    }

    std::string out;
    sixel_output_t* output = nullptr;
    sixel_dither_t* dither = nullptr;
    int colours = screen_colours(surface);
    std::vector<unsigned char> palette;
    for (int c = 0; c < colours; ++c) {
        Rgb rgb = screen_rgb(surface, static_cast<std::uint8_t>(c));
        palette.insert(palette.end(), {rgb.red, rgb.green, rgb.blue});
    }
    // The && stops at the first failure, so dither stays null when no output could be made; the
    // releases below test each pointer for that reason.
    bool encoded = SIXEL_SUCCEEDED(sixel_output_new(&output, append_output, &out, nullptr)) &&
                   SIXEL_SUCCEEDED(sixel_dither_new(&dither, colours, nullptr));
    if (encoded) {
        sixel_dither_set_palette(dither, palette.data());
        // One byte a pixel, an index into the palette, which is how the buffer was filled.
        sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
        encoded = SIXEL_SUCCEEDED(sixel_encode(pixels.data(), int(width), int(height), 8, dither, output));
    }
    if (dither)
        sixel_dither_unref(dither);
    if (output)
        sixel_output_unref(output);
    // A failure midway may leave some data in out, which is dropped so that callers get a whole
    // graphic or an empty string.
    return encoded ? out : std::string();
}
