// Packing and scaling the screen for the displays.
#include "screen_image.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// Turns the 640 by 200 screen into what the displays draw: packed one-bit rows, single rows picked
// by nearest neighbour, and pictures of any size whose points pool the screen pixels under them.
// Scaling rests on source_span, which maps a picture column or row to the screen columns or rows
// it covers, so the point-by-point and whole-picture paths agree. Pooling counts the curve pixels
// under a point and notes frame and grid; winning_colour then settles one colour index, which
// screen_rgb turns into red, green and blue. Nothing is kept between calls.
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
    // Integer division rounds down: from 200 rows to 480, output rows 0 to 2 show row 0, rows 3
    // and 4 show row 1, and row 5 starts row 2.
    return out_row * in_height / out_height;
}

namespace {

struct Span {
    int first;
    int end;
};

// Half-open and never empty. Shrinking 640 columns to 160, column 1 covers 4 to 7; enlarging 200
// rows to 480, row 1 would run from 0 to 0, so its end is raised to 1. One span's unraised end is
// the next one's start, so no screen line is skipped.
Span source_span(int out, int out_size, int in_size)
{
    int first = out * in_size / out_size;
    int end = (out + 1) * in_size / out_size;
    return {first, end > first ? end : first + 1};
}

}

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

namespace {

// What lies under the screen's columns and rows given, looking closer only
// at the pixels lit.
PointInk pooled_ink(const GraphicsSurface& surface, Span columns, Span rows, int screen_width, int screen_height)
{
    PointInk ink;
    PerCurve<int> counts {};
    for (int sy = rows.first; sy < std::min(rows.end, screen_height); ++sy) {
        const std::uint8_t* pixels = surface.row(sy);
        for (int sx = columns.first; sx < std::min(columns.end, screen_width); ++sx) {
            // The raw pixel is tested first, so graph_pixel runs only for lit ones.
            if (pixels[sx] == 0)
                continue;
            GraphPixel pixel = graph_pixel(surface, sx, sy);
            if (pixel.part == GraphPart::Curve) {
                // The mask keeps each curve met here, while the counts serve only to choose the
                // one that gives the colour.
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

}

PointInk scaled_pixel_ink(const GraphicsSurface& surface, int x, int y, int out_width, int out_height)
{
    return pooled_ink(surface, source_span(x, out_width, HIRES_WIDTH), source_span(y, out_height, HIRES_HEIGHT),
                      std::min(surface.width(), HIRES_WIDTH), std::min(surface.height(), HIRES_HEIGHT));
}

void scaled_picture_ink(const GraphicsSurface& surface, int out_width, int out_height, std::vector<PointInk>& ink)
{
    auto width = static_cast<std::size_t>(out_width);
    // Cleared as bytes: a point with nothing under it is all zeros, and the
    // picture is too large to clear point by point on every redraw.
    static_assert(std::is_trivially_copyable_v<PointInk>);
    // A reused vector keeps its old points through resize, so the clearing below is needed on
    // every call.
    ink.resize(width * static_cast<std::size_t>(out_height));
    std::memset(static_cast<void*>(ink.data()), 0, ink.size() * sizeof(PointInk));
    int screen_width = std::min(surface.width(), HIRES_WIDTH);
    int screen_height = std::min(surface.height(), HIRES_HEIGHT);
    // The points each screen column lies under: the columns' spans run in
    // order, so those of a screen column follow one another.
    std::vector<Span> columns(width);
    std::array<Span, HIRES_WIDTH> points {};
    for (int x = 0; x < out_width; ++x) {
        Span span = source_span(x, out_width, HIRES_WIDTH);
        columns[static_cast<std::size_t>(x)] = span;
        for (int sx = span.first; sx < std::min(span.end, HIRES_WIDTH); ++sx) {
            Span& under = points[static_cast<std::size_t>(sx)];
            // An end of 0 means no point yet, since a set end is at least 1. At width 1280 screen
            // column 0 lies under points 0 and 1, giving {0, 2}.
            if (under.end == 0)
                under.first = x;
            under.end = x + 1;
        }
    }
    // Matches no real span, so the first row is always pooled and never copied from before the
    // buffer.
    Span previous {-1, -1};
    for (int y = 0; y < out_height; ++y) {
        PointInk* out = ink.data() + static_cast<std::size_t>(y) * width;
        Span rows = source_span(y, out_height, HIRES_HEIGHT);
        // Rows pooled from the same screen rows come out the same.
        if (rows.first == previous.first && rows.end == previous.end) {
            std::copy(out - width, out, out);
            continue;
        }
        previous = rows;
        // Which screen columns have anything lit in these rows: only the
        // points over them are pooled pixel by pixel, the rest stay blank.
        std::array<std::uint8_t, HIRES_WIDTH> lit {};
        for (int sy = rows.first; sy < std::min(rows.end, screen_height); ++sy) {
            const std::uint8_t* pixels = surface.row(sy);
            for (int sx = 0; sx < screen_width; ++sx)
                lit[static_cast<std::size_t>(sx)] |= pixels[sx];
        }
        // When shrinking, several lit columns share a point; starting from pooled keeps it from
        // being pooled again for each of them.
        int pooled = 0; // the points before this are done
        for (int sx = 0; sx < screen_width; ++sx) {
            if (lit[static_cast<std::size_t>(sx)] == 0)
                continue;
            const Span& under = points[static_cast<std::size_t>(sx)];
            for (int x = std::max(under.first, pooled); x < under.end; ++x)
                out[x] = pooled_ink(surface, columns[static_cast<std::size_t>(x)], rows, screen_width, screen_height);
            pooled = std::max(pooled, under.end);
        }
    }
}

std::uint8_t shown_colour(const GraphicsSurface& surface, int index)
{
    int highest = screen_colours(surface) - 1;
    // Negative indexes also go to the highest: on the two-colour screen both -1 and 7 become 1, on
    // the 16-colour screen 20 becomes 15.
    return static_cast<std::uint8_t>(index < 0 || index > highest ? highest : index);
}

std::uint8_t winning_colour(const GraphicsSurface& surface, const PerCurve<int>& counts, bool frame, bool grid)
{
    int best = -1;
    for (int n = 0; n < GRAPH_CURVES; ++n) {
        // Without the test for a count above 0, the >= would let a curve with no pixels win and
        // hide the frame and grid. With 3 pixels each of curves 2 and 5, curve 5 wins.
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
    if (screen_colours(surface) == 2)
        return colour != 0 ? PALETTE[15] : PALETTE[0];
    // The mask keeps the index inside the 16 entries.
    return PALETTE[colour & 15];
}
