// Displays that present the screen as an image file: PBM, PNG or SVG.
#pragma once

#include <memory>
#include <string>

#include "display.h"

// A binary PBM (P4) of the raw 640 by 200 screen, 1 = foreground.
std::unique_ptr<Display> make_pbm_display(const std::string& path);

// A PNG of the screen at the monitor's 4:3 shape, 640 by 480, white on black.
std::unique_ptr<Display> make_png_display(const std::string& path);

// An SVG of the graph in vector lines, with its labels, at the monitor's shape.
std::unique_ptr<Display> make_svg_display(const std::string& path);
