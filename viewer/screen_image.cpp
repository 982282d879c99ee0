// Packing and scaling the screen for the displays.
#include "screen_image.h"

PackedRow packed_hires_row(const GraphicsSurface& surface, int y)
{
    PackedRow row {};
    for (int x = 0; x < HIRES_WIDTH; ++x) {
        if (surface.pixel(x, y) != 0)
            row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return row;
}

int source_row(int out_row, int out_height, int in_height)
{
    return out_row * in_height / out_height;
}
