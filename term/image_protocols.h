// The screen as a PNG carried by the kitty graphics protocol or iTerm2's
// inline images, for terminals that draw them.
#pragma once

#include <string>
#include <string_view>

#include "graphics_surface.h"

// The PNG of the screen (640 by 480 in the black margin of terminal
// pictures) in base64; empty when it cannot be made.
std::string base64_png(const GraphicsSurface& surface);

// Terminal output that shows the PNG scaled to columns by rows cells at the cursor.
std::string kitty_image(std::string_view base64, int columns, int rows);
std::string iterm2_image(std::string_view base64, int columns, int rows);

// Removes every image the kitty protocol placed.
constexpr char KITTY_DELETE_IMAGES[] = "\x1b_Ga=d\x1b\\";
// Ends a chunked transfer cut short (after the string terminator that ends its chunk).
constexpr char KITTY_LAST_CHUNK[] = "\x1b_Gm=0,q=2;\x1b\\";

