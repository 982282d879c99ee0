// The heat map: a cell's background colour from its value.
#pragma once

#include <cstdint>

enum class ColorDepth {
    None,  // NO_COLOR, or a terminal without colour
    Eight,
    Many,  // 256 colours
};

// no_color is the NO_COLOR variable (null when unset); an empty one does not count.
ColorDepth color_depth(bool has_colors, int colors, const char* no_color);

// How many heat levels the depth has: 0 for None.
int heat_levels(ColorDepth depth);

// The level of a value, 0 (lowest) to heat_levels - 1; values below 0 and
// above 255 count as 0 and 255.
int heat_level(std::int16_t value, ColorDepth depth);

struct HeatColor {
    short background;
    short foreground; // black or white, whichever reads on the background
};

// The level of a value on a table's own range, low to high: the lowest
// value gets level 0, the highest the last, so a small edit changes a shade.
// A range of one value gives level 0.
int heat_level(int value, int low, int high, ColorDepth depth);

// Terminal colour numbers of a level.
HeatColor heat_color(int level, ColorDepth depth);
