// Scales and the drawing sequence of the fuel map graph.
#include "fuel_graph.h"

namespace {

constexpr std::int16_t TOP_VALUE = 256;
constexpr int LAST_INDEX = 8;

struct Scale {
    std::int16_t width;
    std::int16_t height;

    void move_to(GraphicsSurface& surface, int j, std::int16_t v) const
    {
        gfx_move_to(surface, graph_x(j, width), graph_y(v, height));
    }

    void line_to(GraphicsSurface& surface, int j, std::int16_t v) const
    {
        gfx_line_to(surface, graph_x(j, width), graph_y(v, height));
    }
};

std::int16_t curve_value(const FuelTable& table, CurveOrientation orientation, int n, int k)
{
    auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    return orientation == CurveOrientation::PerColumn ? table[uk][un] : table[un][uk];
}

void draw_frame(GraphicsSurface& surface, const Scale& scale)
{
    scale.move_to(surface, 0, TOP_VALUE);
    scale.line_to(surface, 0, 0);
    scale.line_to(surface, LAST_INDEX, 0);
    scale.line_to(surface, LAST_INDEX, TOP_VALUE);
    scale.line_to(surface, 0, TOP_VALUE);
}

void draw_grid(GraphicsSurface& surface, const Scale& scale)
{
    gfx_set_line_style(surface, HORIZONTAL_GRID_STYLE);
    gfx_set_color(surface, GRID_COLOR);
    for (std::int16_t v = 16; v <= 240; v = static_cast<std::int16_t>(v + 16)) {
        scale.move_to(surface, 0, v);
        scale.line_to(surface, LAST_INDEX, v);
    }
    // Walked from the bottom up, so the dots fall on y = 196, 192, ..., 0.
    gfx_set_line_style(surface, VERTICAL_GRID_STYLE);
    for (int j = 1; j < LAST_INDEX; ++j) {
        scale.move_to(surface, j, 0);
        scale.line_to(surface, j, TOP_VALUE);
    }
}

void draw_curves(GraphicsSurface& surface, const Scale& scale, const FuelTable& table,
                 CurveOrientation orientation)
{
    gfx_set_line_style(surface, SOLID_LINE);
    for (int n = 0; n <= LAST_INDEX; ++n) {
        gfx_set_color(surface, curve_color(n));
        scale.move_to(surface, 0, curve_value(table, orientation, n, 0));
        for (int k = 1; k <= LAST_INDEX; ++k)
            scale.line_to(surface, k, curve_value(table, orientation, n, k));
    }
}

}

GraphPixel graph_pixel(const GraphicsSurface& surface, int x, int y)
{
    if (surface.pixel(x, y) == 0)
        return {GraphPart::Background, -1};
    if (surface.patterned(x, y))
        return {GraphPart::Grid, -1};
    int asked = surface.requested_color(x, y);
    if (asked >= curve_color(0) && asked <= curve_color(LAST_INDEX))
        return {GraphPart::Curve, asked - curve_color(0)};
    return {GraphPart::Frame, -1};
}

std::int16_t graph_x(int j, std::int16_t width)
{
    // The step is truncated first: with 640 columns index 8 lies at 632, not 639.
    auto step = static_cast<std::int16_t>((width - 1) / 8);
    return static_cast<std::int16_t>(j * step);
}

std::int16_t graph_y(std::int16_t v, std::int16_t height)
{
    std::int32_t scaled = (static_cast<std::int32_t>(height - 1) * v) / 256;
    return static_cast<std::int16_t>(height - scaled - 1);
}

void draw_fuel_graph(GraphicsSurface& surface, const FuelTable& table, CurveOrientation orientation,
                     std::int16_t width, std::int16_t height)
{
    Scale scale {width, height};
    gfx_set_color(surface, FRAME_COLOR);
    draw_frame(surface, scale);
    draw_grid(surface, scale);
    draw_curves(surface, scale, table, orientation);
}
