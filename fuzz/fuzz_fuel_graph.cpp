// The graph over any table of signed 16-bit values: every write stays on the screen.
#include <cstdlib>
#include <cstring>

#include "fuel_graph.h"

static GraphicsSurface surface;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuelTable table {};
    if (size < sizeof table + 1)
        return 0;
    std::memcpy(&table, data + 1, sizeof table);
    auto orientation = data[0] & 1 ? CurveOrientation::PerRow : CurveOrientation::PerColumn;
    gfx_set_mode(surface, MODE_HIRES);
    VideoConfig config = gfx_video_config(surface);
    draw_fuel_graph(surface, table, orientation, config.num_xpixels, config.num_ypixels);
    // The corners right of the frame are never drawn on.
    for (int y = 0; y < HIRES_HEIGHT; ++y)
        for (int x = 633; x < HIRES_WIDTH; ++x)
            if (surface.pixel(x, y) != 0)
                std::abort();
    if (surface.pen_x() != 632)
        std::abort();
    return 0;
}
