// A cold-to-hot ramp: blue, cyan, green, yellow, red.
#include "heat_colors.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr short BLACK = 0, RED = 1, GREEN = 2, YELLOW = 3, BLUE = 4, CYAN = 6, WHITE = 7;

// From the 6x6x6 cube of the 256-colour palette.
constexpr short MANY_RAMP[] = {17, 19, 21, 27, 33, 39, 45, 49, 47, 46, 118, 190, 226, 214, 208, 196};
constexpr int MANY_DARK_LEVELS = 4; // these need white text

constexpr HeatColor EIGHT_RAMP[] = {{BLUE, WHITE}, {CYAN, BLACK}, {GREEN, BLACK}, {YELLOW, BLACK}, {RED, WHITE}};

}

ColorDepth color_depth(bool has_colors, int colors, const char* no_color)
{
    if ((no_color && *no_color) || !has_colors || colors < 8)
        return ColorDepth::None;
    return colors >= 256 ? ColorDepth::Many : ColorDepth::Eight;
}

int heat_levels(ColorDepth depth)
{
    switch (depth) {
    case ColorDepth::Many:
        return int(std::size(MANY_RAMP));
    case ColorDepth::Eight:
        return int(std::size(EIGHT_RAMP));
    case ColorDepth::None:
        break;
    }
    return 0;
}

int heat_level(std::int16_t value, ColorDepth depth)
{
    int levels = heat_levels(depth);
    if (levels == 0)
        return 0;
    int v = std::clamp<int>(value, 0, 255);
    return v * levels / 256;
}

HeatColor heat_color(int level, ColorDepth depth)
{
    int levels = heat_levels(depth);
    if (levels == 0)
        return {-1, -1};
    auto i = static_cast<std::size_t>(std::clamp(level, 0, levels - 1));
    if (depth == ColorDepth::Eight)
        return EIGHT_RAMP[i];
    return {MANY_RAMP[i], i < MANY_DARK_LEVELS ? WHITE : BLACK};
}
