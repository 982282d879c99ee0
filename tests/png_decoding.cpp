// libpng's simplified reader, in grey.
#include "png_decoding.h"

#include <png.h>
#include <vector>

DecodedPng decode_png(std::string_view png, const GraphicsSurface& screen)
{
    DecodedPng result;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return result;
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return result;
    }
    result.decoded = true;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            bool lit = screen.pixel(x * HIRES_WIDTH / result.width, y * HIRES_HEIGHT / result.height) != 0;
            bool white = pixels[static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)] > 128;
            result.mismatches += white != lit;
        }
    }
    return result;
}
