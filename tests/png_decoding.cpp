// libpng's simplified reader, in RGB.
#include "png_decoding.h"

#include <array>
#include <png.h>
#include <set>
#include <vector>

#include "test_support.h"

// Decodes the PNG from memory into packed RGB, then walks every pixel and compares it with the
// colour the screen gives for that place. Pixels in the margin are expected black. If libpng fails
// at either step, the result comes back with decoded false and its counts at zero, so callers need
// to check decoded before trusting zero mismatches.
DecodedPng decode_png(std::string_view png, const GraphicsSurface& screen, int margin_x, int margin_y)
{
    static constexpr unsigned char BLACK[3] = {0, 0, 0};
    static constexpr unsigned char WHITE[3] = {255, 255, 255};
    DecodedPng result;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return result;
    // Set before the buffer is sized, since PNG_IMAGE_SIZE depends on the format: three bytes a
    // pixel here.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return result;
    }
    result.decoded = true;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    bool two_colours = screen.mode() == MODE_HIRES;
    int inner_width = result.width - 2 * margin_x;
    int inner_height = result.height - 2 * margin_y;
    std::set<std::array<unsigned char, 3>> colours;
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            int sx = x - margin_x, sy = y - margin_y;
            const unsigned char* want = BLACK;
            if (sx >= 0 && sx < inner_width && sy >= 0 && sy < inner_height) {
                // Integer division picks the nearest neighbour: in a picture 1280 wide without
                // margin, sx 2 and 3 both give 2 * 640 / 1280 = 3 * 640 / 1280 = 1.
                int pixel = screen.pixel(sx * HIRES_WIDTH / inner_width, sy * HIRES_HEIGHT / inner_height);
                want = two_colours ? (pixel != 0 ? WHITE : BLACK) : STANDARD_PALETTE[pixel & 15];
            }
            const unsigned char* got = &pixels[3 * (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x))];
            result.mismatches += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
            colours.insert({got[0], got[1], got[2]});
        }
    }
    result.colours = static_cast<int>(colours.size());
    return result;
}
