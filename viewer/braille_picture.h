// The screen as Unicode braille: each character cell shows 2 by 4 dots.
#pragma once

#include <string>

#include "graphics_surface.h"
#include "terminal_layout.h"

struct BraillePicture {
    int dots_wide;
    int dots_high;
    int left_column; // 0-based, to centre the picture
};

// The largest picture of the monitor's 4:3 shape that fits, one row kept free.
// Without pixel sizes a cell is taken to be twice as tall as it is wide.
BraillePicture braille_picture_size(const TerminalSize& terminal);

// Terminal output that draws the picture from the top row: cursor moves and
// braille characters, a blank for an empty cell.
std::string render_braille(const GraphicsSurface& surface, const BraillePicture& picture);

// The braille character for a cell; bit (2 * row + column) of dots stands for dot (column, row).
std::string braille_cell(unsigned dots);
