// Scales and the drawing sequence of the fuel map graph.
#include "fuel_graph.h"

namespace {

// Draws the fuel map graph as pen moves and lines on the surface, and tells from a drawn pixel
// which part of the graph it belongs to. Frame, grid and curves share one scale: a pair of width
// and height that turns a point and a value into pixels through graph_x and graph_y. The frame is
// drawn first, then the grid, then the curves, and a later line replaces the pixels it crosses.
// Colour and line style stay set in the surface from one step to the next, so the steps depend on
// their order.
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

void draw_grid(GraphicsSurface& surface, const Scale& scale)
{
    // Leaves GRID_COLOR set, which the vertical lines rely on: only the style changes for them.
    draw_value_lines(surface, scale.width, scale.height, GRID_VALUE_STEP);
    // Walked from the bottom up, so the dots fall on y = 196, 192, ..., 0.
    gfx_set_line_style(surface, VERTICAL_GRID_STYLE);
    // The first and last points are left to the frame, whose sides would otherwise be overwritten
    // with dots.
    for (int j = 1; j < LAST_POINT; ++j) {
        scale.move_to(surface, j, 0);
        scale.line_to(surface, j, GRAPH_TOP_VALUE);
    }
}

void draw_curves(GraphicsSurface& surface, const Scale& scale, const FuelTable& table,
                 CurveOrientation orientation)
{
    // Without this the curves would keep the vertical grid's dots, and graph_pixel would report
    // them as grid.
    gfx_set_line_style(surface, SOLID_LINE);
    for (int n = 0; n < GRAPH_CURVES; ++n) {
        gfx_set_color(surface, curve_color(n));
        scale.move_to(surface, 0, curve_value(table, orientation, n, 0));
        for (int k = 1; k <= LAST_POINT; ++k)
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
    // The index before clamping, because two-colour mode shows all lines as 1. Curves ask for 1 to
    // 9, so the frame's 15 falls through.
    int asked = surface.requested_color(x, y);
    if (asked >= curve_color(0) && asked <= curve_color(GRAPH_CURVES - 1))
        return {GraphPart::Curve, asked - curve_color(0)};
    return {GraphPart::Frame, -1};
}

std::int16_t graph_x(int j, std::int16_t width)
{
    // The step is truncated first: with 640 columns the last point lies at 632, not 639.
    auto step = static_cast<std::int16_t>((width - 1) / LAST_POINT);
    return static_cast<std::int16_t>(j * step);
}

std::int16_t graph_y(std::int16_t v, std::int16_t height)
{
    // Widened because 199 * 256 = 50944 does not fit 16 bits. With height 200, value 16 gives 3184
    // / 256 = 12 and so row 187; a value of -2 gives row 200, just below the screen.
    std::int32_t scaled = (static_cast<std::int32_t>(height - 1) * v) / GRAPH_TOP_VALUE;
    return static_cast<std::int16_t>(height - scaled - 1);
}

void draw_graph_frame(GraphicsSurface& surface, std::int16_t width, std::int16_t height)
{
    Scale scale {width, height};
    gfx_set_color(surface, FRAME_COLOR);
    scale.move_to(surface, 0, GRAPH_TOP_VALUE);
    scale.line_to(surface, 0, 0);
    scale.line_to(surface, LAST_POINT, 0);
    scale.line_to(surface, LAST_POINT, GRAPH_TOP_VALUE);
    scale.line_to(surface, 0, GRAPH_TOP_VALUE);
}

void draw_value_lines(GraphicsSurface& surface, std::int16_t width, std::int16_t height, std::int16_t step)
{
    Scale scale {width, height};
    gfx_set_line_style(surface, HORIZONTAL_GRID_STYLE);
    gfx_set_color(surface, GRID_COLOR);
    // The step must be above 0 for v to reach the top. A step of 16 gives 16 to 240, leaving 0 and
    // 256 to the frame.
    for (std::int16_t v = step; v < GRAPH_TOP_VALUE; v = static_cast<std::int16_t>(v + step)) {
        scale.move_to(surface, 0, v);
        scale.line_to(surface, LAST_POINT, v);
    }
}

void draw_fuel_graph(GraphicsSurface& surface, const FuelTable& table, CurveOrientation orientation,
                     std::int16_t width, std::int16_t height)
{
    Scale scale {width, height};
    draw_graph_frame(surface, width, height);
    draw_grid(surface, scale);
    draw_curves(surface, scale, table, orientation);
}
