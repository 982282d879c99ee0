// The fuel map graph: nine curves over a framed, dotted grid.
#pragma once

#include <cstdint>

#include "graphics_surface.h"
#include "map_tables.h"

enum class CurveOrientation {
    PerColumn, // curve n is column n; the horizontal axis is the row index
    PerRow,    // curve n is row n; the horizontal axis is the column index
};

// The colours the graph asks for; in two-colour mode they all show as 1.
constexpr int FRAME_COLOR = 15;
constexpr int GRID_COLOR = 7;
constexpr int curve_color(int n) { return n + 1; }

// The grid's dots lie every 8 pixels along its horizontal lines and every 4
// along its vertical ones (line styles 0x0101 and 0x1111).
constexpr std::uint16_t HORIZONTAL_GRID_STYLE = 0x0101;
constexpr std::uint16_t VERTICAL_GRID_STYLE = 0x1111;
constexpr int HORIZONTAL_GRID_STEP = 8;
constexpr int VERTICAL_GRID_STEP = 4;

// What a pixel of the drawn graph belongs to. Curve 6 asks for the grid's
// colour, so the grid is told by its dotted line style.
enum class GraphPart { Background, Frame, Grid, Curve };

struct GraphPixel {
    GraphPart part;
    int curve; // 0 to 8 for a curve pixel, else -1
};

GraphPixel graph_pixel(const GraphicsSurface& surface, int x, int y);

// Pixel column of table index j (0 to 8) for the width in use.
std::int16_t graph_x(int j, std::int16_t width);

// Pixel row of value v for the height in use; 256 lies on row 0.
std::int16_t graph_y(std::int16_t v, std::int16_t height);

// Draws the graph on a surface that has just been switched to a graphics mode:
// the frame relies on the solid style that the mode change leaves. In text
// mode the surface ignores every step and nothing is drawn.
void draw_fuel_graph(GraphicsSurface& surface, const FuelTable& table, CurveOrientation orientation,
                     std::int16_t width, std::int16_t height);
