// Where a picture goes on a grid of character cells and how many pixels it
// has: pure arithmetic, no terminal in it. Sizes are 64-bit: no product of
// what a terminal can report overflows.
#pragma once

#include <cstdint>

// The forms a picture can take on a terminal.
enum class TerminalPicture {
    Automatic, // the best the terminal says or is known to draw
    Braille,
    Sixel,
    Kitty,     // the kitty graphics protocol, carrying a PNG
    Iterm2,    // iTerm2's inline images, carrying a PNG
    None,      // nothing can be drawn: a hint line instead
};

// The largest sixel graphic a terminal shows; a larger one it drops whole.
struct SixelLimit {
    std::int64_t width;
    std::int64_t height;
};

// What a sixel terminal that does not say its limit gets at most.
constexpr SixelLimit DEFAULT_SIXEL_LIMIT = {1000, 1000};

struct TerminalSize {
    int columns;
    int rows;
    int x_pixels; // 0 when the terminal does not tell
    int y_pixels;
};

// No picture has more pixels (or braille dots) than this; a larger window
// gets the largest 4:3 picture within it, so no redraw costs more.
constexpr std::int64_t MAX_PICTURE_PIXELS = 4'000'000;

// The black border of a pixel picture, in its own pixels, so the frame shows
// on a light background too. 4 by 3 keeps the screen inside at 4:3.
constexpr int MARGIN_X = 4;
constexpr int MARGIN_Y = 3;

// Cells, 0-based from the top left.
struct CellArea {
    int column;
    int row;
    int columns;
    int rows;
};

struct PicturePlan {
    CellArea cells;
    std::int64_t width;  // the pixels of the picture made: braille dots, the
    std::int64_t height; // sixel graphic, or the PNG the terminal scales
};

// The pixels of one cell as sixel graphics are sized: what the terminal
// says, else 10 by 20.
std::int64_t cell_width_pixels(const TerminalSize& size);
std::int64_t cell_height_pixels(const TerminalSize& size);

// The largest 4:3 picture that fits with one row kept free, centred; a sixel
// graphic also within the terminal's limit. Not for Automatic or None.
PicturePlan plan_picture(TerminalPicture picture, const TerminalSize& size, const SixelLimit& limit);
