// The screen as real pixels in sixel graphics.
#pragma once

#include <cstdint>
#include <string>

#include "graphics_surface.h"

// Sixel data of a width by height graphic: the screen scaled into it inside
// a black margin of MARGIN_X by MARGIN_Y pixels (any lit pixel under a point
// lights it; rows by nearest neighbour when enlarged), white on black, or in
// the screen's colours on the 16-colour screen; every pixel painted. Empty
// when the encoder fails or the graphic would pass MAX_PICTURE_PIXELS.
std::string encode_sixel(const GraphicsSurface& surface, std::int64_t width, std::int64_t height);
