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

namespace {

struct Span {
    int first;
    int end;
};

Span source_span(int out, int out_size, int in_size)
{
    int first = out * in_size / out_size;
    int end = (out + 1) * in_size / out_size;
    return {first, end > first ? end : first + 1};
}

}

bool scaled_pixel_lit(const GraphicsSurface& surface, int x, int y, int out_width, int out_height)
{
    Span columns = source_span(x, out_width, HIRES_WIDTH);
    Span rows = source_span(y, out_height, HIRES_HEIGHT);
    for (int sy = rows.first; sy < rows.end; ++sy) {
        for (int sx = columns.first; sx < columns.end; ++sx) {
            if (surface.pixel(sx, sy) != 0)
                return true;
        }
    }
    return false;
}
