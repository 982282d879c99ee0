// The bytes that draw the screen on a terminal in one form, laid out by a plan.
#pragma once

#include <string>

#include "graphics_surface.h"
#include "picture_layout.h"

// Clears the screen and draws the picture in the plan's cells; empty when
// the picture cannot be made. Never more work than the plan's pixels.
std::string terminal_picture(TerminalPicture picture, const GraphicsSurface& surface, const PicturePlan& plan);
