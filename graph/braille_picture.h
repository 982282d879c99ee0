// The screen as Unicode braille: each character cell shows 2 by 4 dots.
#pragma once

#include <string>
#include <vector>

#include "graphics_surface.h"
#include "screen_image.h"
#include "picture_layout.h"

struct BraillePicture {
    int dots_wide;
    int dots_high;
    int left_column; // 0-based, to centre the picture
    int top_row = 0;
};

// The largest picture of the monitor's 4:3 shape that fits, one row kept free.
// Without pixel sizes a cell is taken to be twice as tall as it is wide.
BraillePicture braille_picture_size(const TerminalSize& terminal);

// The picture's dots, row by row. Every dot of a curve or the frame is kept.
// Where the grid's dots would crowd (closer than every third dot along a line,
// or lines closer than three dots apart) they are thinned to at most every
// third dot row or column; where nothing crowds they are as pooled.
struct BrailleDots {
    int width;
    int height;
    std::vector<PointInk> ink;

    const PointInk& at(int x, int y) const { return ink[static_cast<std::size_t>(y * width + x)]; }
};

BrailleDots braille_dots(const GraphicsSurface& surface, const BraillePicture& picture);
// The same into dots, whose storage is reused from one picture to the next.
void braille_dots(const GraphicsSurface& surface, const BraillePicture& picture, BrailleDots& dots);

// The colour of the cell whose top left dot is (x, y): its curve, when one
// passes through (the curve with the most dots in the cell, the later-drawn
// on a tie), else the frame's, else the grid's.
std::uint8_t braille_cell_colour(const GraphicsSurface& surface, const BrailleDots& dots, int x, int y);

// The braille character for a cell; bit (2 * row + column) of dots stands for dot (column, row).
std::string braille_cell(unsigned dots);
