// A cold-to-hot ramp: blue, cyan, green, yellow, red.
#include "heat_colors.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr short BLACK = 0, RED = 1, GREEN = 2, YELLOW = 3, BLUE = 4, MAGENTA = 5, CYAN = 6, WHITE = 7;

// Along the edges of the 6x6x6 cube of the 256-colour palette, blue to cyan
// to green to yellow to red: 25 steps, so on a table whose values span 30 to
// F0 every 8 change the shade.
constexpr short MANY_RAMP[] = {17, 18, 19, 20, 21, 27,  33,  39,  45,  51,  50,  49, 48,
                               47, 46, 82, 118, 154, 190, 226, 220, 214, 208, 202, 196};
constexpr int MANY_DARK_LEVELS = 6; // these need white text

constexpr HeatColor EIGHT_RAMP[] = {{BLUE, WHITE},  {CYAN, BLACK}, {GREEN, BLACK},
                                    {YELLOW, BLACK}, {RED, WHITE},  {MAGENTA, WHITE}};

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

int heat_level(int value, int low, int high, ColorDepth depth)
{
    int levels = heat_levels(depth);
    if (levels == 0 || high <= low)
        return 0;
    int v = std::clamp(value, low, high);
    // The nearest of the levels spread evenly from low to high.
    return ((v - low) * (levels - 1) * 2 + (high - low)) / (2 * (high - low));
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
