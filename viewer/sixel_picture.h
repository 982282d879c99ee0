// The screen as real pixels in sixel graphics.
#pragma once

#include <string>

#include "graphics_surface.h"

// Sixel data of the screen scaled to width by height pixels (any lit pixel
// under a point lights it; rows by nearest neighbour when enlarged), white on
// black, or in the screen's colours on the 16-colour screen.
// Empty when the encoder fails.
std::string encode_sixel(const GraphicsSurface& surface, int width, int height);
