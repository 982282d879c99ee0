// Reading back the PNG pictures the viewers make.
#pragma once

#include <string_view>

#include "graphics_surface.h"

struct DecodedPng {
    bool decoded = false;
    int width = 0;
    int height = 0;
    int mismatches = 0;   // pixels whose colour differs from the screen's
    int colours = 0;      // distinct colours in the picture
};

// Decodes a PNG with libpng and compares it with the 640 by 200 screen
// enlarged by nearest neighbour to the picture's size less a black margin of
// margin_x and margin_y pixels: white on black for the two-colour screen, the
// standard palette for the 16-colour one.
DecodedPng decode_png(std::string_view png, const GraphicsSurface& screen, int margin_x = 0, int margin_y = 0);
