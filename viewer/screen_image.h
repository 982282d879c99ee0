// The 640 by 200 screen as a picture: packed rows, and scaling to the monitor's 4:3 shape.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics_surface.h"

constexpr std::size_t HIRES_ROW_BYTES = HIRES_WIDTH / 8;
constexpr int MONITOR_HEIGHT = HIRES_WIDTH * 3 / 4; // 480: the 200 rows on a 4:3 monitor

using PackedRow = std::array<std::uint8_t, HIRES_ROW_BYTES>;

// Row y of the mode-6 screen, eight pixels a byte, leftmost in the top bit; 1 = foreground.
PackedRow packed_hires_row(const GraphicsSurface& surface, int y);

// The screen row shown on row out_row of a picture out_height rows tall (nearest neighbour).
int source_row(int out_row, int out_height, int in_height);

// Whether point (x, y) of a picture out_width by out_height drawn from the
// mode-6 screen is lit: any screen pixel under it lit, so a one-pixel line
// survives any shrinking; when enlarging, the nearest pixel.
bool scaled_pixel_lit(const GraphicsSurface& surface, int x, int y, int out_width, int out_height);
