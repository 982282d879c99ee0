// The fuel map graph: nine curves over a framed, dotted grid.
#pragma once

#include <array>
#include <cstdint>

#include "graphics_surface.h"
#include "map_tables.h"

enum class CurveOrientation {
    PerColumn, // curve n is column n; the horizontal axis is the row index
    PerRow,    // curve n is row n; the horizontal axis is the column index
};

// Either way as many curves as each has points.
static_assert(FUEL_ROWS == FUEL_COLUMNS);
constexpr int GRAPH_CURVES = FUEL_COLUMNS;
constexpr int CURVE_POINTS = FUEL_ROWS;
constexpr int LAST_POINT = CURVE_POINTS - 1;

// One of something for each curve, curve n at n.
template <typename T>
using PerCurve = std::array<T, GRAPH_CURVES>;

// Point k of curve n: table[k][n] when a curve is a column, table[n][k] when it is a row.
constexpr std::int16_t curve_value(const FuelTable& table, CurveOrientation orientation, int n, int k)
{
    auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    return orientation == CurveOrientation::PerColumn ? table[uk][un] : table[un][uk];
}

// The colours the graph asks for; in two-colour mode they all show as 1.
constexpr int FRAME_COLOR = 15;
constexpr int GRID_COLOR = 7;
constexpr int curve_color(int n) { return n + 1; }

// The value on the frame's top; the frame's bottom is 0.
constexpr std::int16_t GRAPH_TOP_VALUE = 256;

// The grid's horizontal lines mark every GRID_VALUE_STEP between 0 and the
// top; its vertical lines stand at the points between the first and the last.
constexpr std::int16_t GRID_VALUE_STEP = 16;

// The grid's dots lie every 8 pixels along its horizontal lines and every 4
// along its vertical ones.
constexpr int HORIZONTAL_GRID_STEP = 8;
constexpr int VERTICAL_GRID_STEP = 4;
constexpr std::uint16_t HORIZONTAL_GRID_STYLE = dotted_line_style(HORIZONTAL_GRID_STEP);
constexpr std::uint16_t VERTICAL_GRID_STYLE = dotted_line_style(VERTICAL_GRID_STEP);
static_assert(HORIZONTAL_GRID_STYLE == 0x0101 && VERTICAL_GRID_STYLE == 0x1111);

// What a pixel of the drawn graph belongs to. Curve 6 asks for the grid's
// colour, so the grid is told by its dotted line style.
enum class GraphPart { Background, Frame, Grid, Curve };

struct GraphPixel {
    GraphPart part;
    int curve; // 0 to GRAPH_CURVES - 1 for a curve pixel, else -1
};

GraphPixel graph_pixel(const GraphicsSurface& surface, int x, int y);

// Pixel column of point j (0 to LAST_POINT) for the width in use.
std::int16_t graph_x(int j, std::int16_t width);

// Pixel row of value v for the height in use; GRAPH_TOP_VALUE lies on row 0.
std::int16_t graph_y(std::int16_t v, std::int16_t height);

// The frame from point 0 to LAST_POINT and from 0 to GRAPH_TOP_VALUE, in
// FRAME_COLOR and the line style the surface has.
void draw_graph_frame(GraphicsSurface& surface, std::int16_t width, std::int16_t height);

// The grid's horizontal lines, dotted, in GRID_COLOR, at every step from
// step up to below GRAPH_TOP_VALUE; the dotted style stays set.
void draw_value_lines(GraphicsSurface& surface, std::int16_t width, std::int16_t height, std::int16_t step);

// Draws the graph on a surface that has just been switched to a graphics mode:
// the frame relies on the solid style that the mode change leaves. In text
// mode the surface ignores every step and nothing is drawn.
void draw_fuel_graph(GraphicsSurface& surface, const FuelTable& table, CurveOrientation orientation,
                     std::int16_t width, std::int16_t height);
