// What the parts of the editor's screen share on curses: the colour pairs
// and writing text clipped to a width.
#pragma once

#include <curses.h>
#include <string>

constexpr short HEAT_PAIR = 1; // pairs 1 to heat_levels()
constexpr short HIGHLIGHT_PAIR = 40;
constexpr short REFERENCE_PAIR = 41;
constexpr short CURVE_PAIR = 42;

inline void put_text(int row, int column, const std::string& text, int width)
{
    if (width <= 0)
        return;
    mvaddnstr(row, column, text.c_str(), width);
}
