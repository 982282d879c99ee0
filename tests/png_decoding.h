// Reading back the PNG pictures the viewers make.
#pragma once

#include <string_view>

#include "graphics_surface.h"

struct DecodedPng {
    bool decoded = false;
    int width = 0;
    int height = 0;
    int mismatches = 0;   // pixels that differ from the screen
};

// Decodes a PNG with libpng and compares it, white for a lit pixel, with the
// 640 by 200 screen enlarged to the picture's size by nearest neighbour.
DecodedPng decode_png(std::string_view png, const GraphicsSurface& screen);
