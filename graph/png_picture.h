// The mode-6 screen as a PNG at the monitor's 4:3 shape.
#pragma once

#include <cstdio>

#include "graphics_surface.h"

// Writes a 640 by 480 PNG, white on black (in the screen's palette on the
// 16-colour screen), rows repeated by nearest neighbour;
// false when libpng gave up.
bool write_png_picture(std::FILE* out, const GraphicsSurface& surface);

// The same inside a black margin (colour 0) of that many pixels on each side,
// at most MAX_PNG_MARGIN.
constexpr int MAX_PNG_MARGIN = 64;
bool write_png_picture_in_margin(std::FILE* out, const GraphicsSurface& surface, int margin_x, int margin_y);
