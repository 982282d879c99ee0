// The 640 by 200 screen as a picture: packed rows, and scaling to the monitor's 4:3 shape.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuel_graph.h"
#include "graphics_surface.h"

constexpr std::size_t HIRES_ROW_BYTES = HIRES_WIDTH / 8;
constexpr int MONITOR_HEIGHT = HIRES_WIDTH * 3 / 4; // 480: the 200 rows on a 4:3 monitor

using PackedRow = std::array<std::uint8_t, HIRES_ROW_BYTES>;

// Row y of the mode-6 screen, eight pixels a byte, leftmost in the top bit; 1 = foreground.
PackedRow packed_hires_row(const GraphicsSurface& surface, int y);

// The screen row shown on row out_row of a picture out_height rows tall (nearest neighbour).
int source_row(int out_row, int out_height, int in_height);

// The first line of a picture out_size lines long that shows line source of
// a screen source_size lines long, by the spans scaled_pixel_lit pools.
std::int64_t picture_line_of(int source, int source_size, std::int64_t out_size);

// Whether point (x, y) of a picture out_width by out_height drawn from the
// mode-6 screen is lit: any screen pixel under it lit, so a one-pixel line
// survives any shrinking; when enlarging, the nearest pixel.
bool scaled_pixel_lit(const GraphicsSurface& surface, int x, int y, int out_width, int out_height);

// What lies under point (x, y) of a picture drawn from the screen, pooled like
// scaled_pixel_lit, and the screen colour the point shows: the curve with the most
// pixels under it (the one drawn later on a tie, as on the screen itself),
// else the frame, else the grid; 0 where nothing lies.
struct PointInk {
    std::uint16_t curves = 0; // bit n: a pixel of curve n
    bool frame = false;
    bool grid = false;
    std::uint8_t colour = 0;

    bool lit() const { return curves != 0 || frame || grid; }
};

PointInk scaled_pixel_ink(const GraphicsSurface& surface, int x, int y, int out_width, int out_height);

// Every point of the picture, row by row, as scaled_pixel_ink pools it; only
// the points with something lit under them are pooled pixel by pixel.
void scaled_picture_ink(const GraphicsSurface& surface, int out_width, int out_height, std::vector<PointInk>& ink);

// The colour a graph colour shows as on this surface: clamped to its highest index.
std::uint8_t shown_colour(const GraphicsSurface& surface, int index);

// The colour of a part, the curve with the most points (the later on a tie),
// else the frame, else the grid; counts[n] is how many points of curve n.
std::uint8_t winning_colour(const GraphicsSurface& surface, const PerCurve<int>& counts, bool frame, bool grid);

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// How many colours the screen has: 2, or 16 when colour was asked for.
int screen_colours(const GraphicsSurface& surface);

// Black and white on the two-colour screen, the standard 16-colour palette on the other.
Rgb screen_rgb(const GraphicsSurface& surface, std::uint8_t colour);
