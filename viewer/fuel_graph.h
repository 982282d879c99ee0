// The fuel map graph: nine curves over a framed, dotted grid.
#pragma once

#include <cstdint>

#include "graphics_surface.h"
#include "map_tables.h"

enum class CurveOrientation {
    PerColumn, // curve n is column n; the horizontal axis is the row index
    PerRow,    // curve n is row n; the horizontal axis is the column index
};

// Pixel column of table index j (0 to 8) for the width in use.
std::int16_t graph_x(int j, std::int16_t width);

// Pixel row of value v for the height in use; 256 lies on row 0.
std::int16_t graph_y(std::int16_t v, std::int16_t height);

// Draws the graph on a surface that has just been switched to a graphics mode:
// the frame relies on the solid style that the mode change leaves. In text
// mode the surface ignores every step and nothing is drawn.
void draw_fuel_graph(GraphicsSurface& surface, const FuelTable& table, CurveOrientation orientation,
                     std::int16_t width, std::int16_t height);
