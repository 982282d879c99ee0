// The mode-6 screen as a PNG at the monitor's 4:3 shape.
#pragma once

#include <cstdio>

#include "graphics_surface.h"

// Writes a 640 by 480 PNG, white on black (in the screen's palette on the
// 16-colour screen), rows repeated by nearest neighbour;
// false when libpng gave up.
bool write_png_picture(std::FILE* out, const GraphicsSurface& surface);
