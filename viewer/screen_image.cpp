// Packing and scaling the screen for the displays.
#include "screen_image.h"

// Turns the mode-6 screen into what picture writers need: packed bits, source rows for scaling,
// and the lit state or colour of a scaled point. The scaled queries share source_span, which maps
// an output point to the half-open range of screen pixels under it. For colour, the pixels in that
// range are tallied by graph part, winning_colour picks one part, and shown_colour fits its index
// to the screen's colour count.
PackedRow packed_hires_row(const GraphicsSurface& surface, int y)
{
    PackedRow row {};
    for (int x = 0; x < HIRES_WIDTH; ++x) {
        // Pixel 10 sets bit 0x20 of byte 1; any nonzero colour counts as foreground.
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

// Shrinking 200 rows to 80, point 1 covers rows 2 to 4, and neighbouring spans meet without gaps.
// When enlarging, the range can come out empty, so it is widened to one pixel.
Span source_span(int out, int out_size, int in_size)
{
    int first = out * in_size / out_size;
    int end = (out + 1) * in_size / out_size;
    return {first, end > first ? end : first + 1};
}

}

// Finds the first output line whose span reaches past the source line. The estimate starts one
// line low because the division rounds down, then steps forward. For row 100 of 200 at 480 lines
// it starts at 239, whose span ends at 100, and returns 240.
std::int64_t picture_line_of(int source, int source_size, std::int64_t out_size)
{
    std::int64_t line = std::max<std::int64_t>(std::int64_t(source) * out_size / source_size - 1, 0);
    while (line + 1 < out_size && source_span(int(line), int(out_size), source_size).end <= source)
        ++line;
    return line;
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

namespace {

// The standard 16 colours of the PC's colour adapters, by index.
constexpr Rgb PALETTE[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

}

// Records every curve under the point as a bit in ink.curves, while the pixel counts decide the
// single colour. Curve numbers must stay within 0 to 8 to fit counts.
PointInk scaled_pixel_ink(const GraphicsSurface& surface, int x, int y, int out_width, int out_height)
{
    Span columns = source_span(x, out_width, HIRES_WIDTH);
    Span rows = source_span(y, out_height, HIRES_HEIGHT);
    PointInk ink;
    std::array<int, 9> counts {};
    for (int sy = rows.first; sy < rows.end; ++sy) {
        for (int sx = columns.first; sx < columns.end; ++sx) {
            GraphPixel pixel = graph_pixel(surface, sx, sy);
            if (pixel.part == GraphPart::Curve) {
                ink.curves = static_cast<std::uint16_t>(ink.curves | 1u << pixel.curve);
                ++counts[static_cast<std::size_t>(pixel.curve)];
            }
            ink.frame |= pixel.part == GraphPart::Frame;
            ink.grid |= pixel.part == GraphPart::Grid;
        }
    }
    ink.colour = winning_colour(surface, counts, ink.frame, ink.grid);
    return ink;
}

// An index outside the screen's range becomes its highest colour: on a two-colour screen 14
// becomes 1, while 0 stays 0.
std::uint8_t shown_colour(const GraphicsSurface& surface, int index)
{
    int highest = screen_colours(surface) - 1;
    return static_cast<std::uint8_t>(index < 0 || index > highest ? highest : index);
}

// Curves beat the frame, and the frame beats the grid, however few pixels they have; with none of
// them the result is 0.
std::uint8_t winning_colour(const GraphicsSurface& surface, const std::array<int, 9>& counts, bool frame, bool grid)
{
    int best = -1;
    for (int n = 0; n < 9; ++n) {
        // The >= gives a tie to the higher-numbered curve: three pixels each of curves 1 and 4
        // pick 4.
        if (counts[static_cast<std::size_t>(n)] > 0 &&
            (best < 0 || counts[static_cast<std::size_t>(n)] >= counts[static_cast<std::size_t>(best)]))
            best = n;
    }
    if (best >= 0)
        return shown_colour(surface, curve_color(best));
    if (frame)
        return shown_colour(surface, FRAME_COLOR);
    return grid ? shown_colour(surface, GRID_COLOR) : 0;
}

int screen_colours(const GraphicsSurface& surface)
{
    return gfx_video_config(surface).num_colors;
}

Rgb screen_rgb(const GraphicsSurface& surface, std::uint8_t colour)
{
    // Here 1 means foreground, so it must show as white, not as palette entry 1, which is blue.
    if (screen_colours(surface) == 2)
        return colour != 0 ? PALETTE[15] : PALETTE[0];
    return PALETTE[colour & 15];
}
