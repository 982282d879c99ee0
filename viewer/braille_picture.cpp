// Sizing and encoding the braille picture.
#include "braille_picture.h"

#include <algorithm>

#include "screen_image.h"

namespace {

// Unicode numbers the dots 1-2-3-7 down the left column and 4-5-6-8 down the right.
constexpr unsigned DOT_BITS[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

}

BraillePicture braille_picture_size(const TerminalSize& terminal)
{
    int rows = std::max(terminal.rows - 1, 1);
    int columns = std::max(terminal.columns, 1);
    double cell_width = 1.0, cell_height = 2.0;
    if (terminal.x_pixels > 0 && terminal.y_pixels > 0) {
        cell_width = double(terminal.x_pixels) / std::max(terminal.columns, 1);
        cell_height = double(terminal.y_pixels) / std::max(terminal.rows, 1);
    }
    double dot_width = cell_width / 2, dot_height = cell_height / 4;
    double height = std::min(rows * cell_height, columns * cell_width * 3 / 4);
    int dots_high = std::max(1, int(height / dot_height));
    int dots_wide = std::max(1, std::min(columns * 2, int(height * 4 / 3 / dot_width + 0.5)));
    int cells_wide = (dots_wide + 1) / 2;
    return {dots_wide, dots_high, (columns - cells_wide) / 2};
}

std::string braille_cell(unsigned dots)
{
    if (dots == 0)
        return " ";
    unsigned bits = 0;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 2; ++column)
            if (dots & (1u << (2 * row + column)))
                bits |= DOT_BITS[row][column];
    unsigned code = 0x2800 + bits;
    return {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
}

std::string render_braille(const GraphicsSurface& surface, const BraillePicture& picture)
{
    std::string out;
    int cells_wide = (picture.dots_wide + 1) / 2;
    int cells_high = (picture.dots_high + 3) / 4;
    for (int cell_row = 0; cell_row < cells_high; ++cell_row) {
        out += "\x1b[" + std::to_string(cell_row + 1) + ";" + std::to_string(picture.left_column + 1) + "H";
        for (int cell = 0; cell < cells_wide; ++cell) {
            unsigned dots = 0;
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 2; ++column) {
                    int x = 2 * cell + column, y = 4 * cell_row + row;
                    if (x < picture.dots_wide && y < picture.dots_high &&
                        scaled_pixel_lit(surface, x, y, picture.dots_wide, picture.dots_high))
                        dots |= 1u << (2 * row + column);
                }
            }
            out += braille_cell(dots);
        }
    }
    return out;
}
