// The braille picture as terminal output: cursor moves, colours and the
// braille characters the graph's dots make.
#pragma once

#include <cstdint>
#include <string>

#include "braille_picture.h"

// The terminal's escape sequence that writes in a screen colour after it.
std::string terminal_colour(std::uint8_t colour);

// The terminal's black background, under everything drawn in the screen's colours.
constexpr char SCREEN_BACKGROUND[] = "\x1b[40m";

// Terminal output that draws the picture from its top row: cursor moves and
// braille characters, a blank for an empty cell; on the 16-colour screen each
// cell in its colour on black.
std::string render_braille(const GraphicsSurface& surface, const BraillePicture& picture);
