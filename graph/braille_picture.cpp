// Sizing the braille picture and pooling the screen into its dots.
#include "braille_picture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "screen_image.h"

namespace {

// Unicode numbers the dots 1-2-3-7 down the left column and 4-5-6-8 down the right.
constexpr unsigned DOT_BITS[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// Grid dots closer than this along a row or a column crowd the curves out.
constexpr int GRID_SPACING = 3;

// Drops grid dots that lie within GRID_SPACING - 1 dots after one kept
// before them, along the rows, the columns or both.
void thin_grid(BrailleDots& dots, bool along_rows, bool along_columns)
{
    // Marks the grid dots that survived. Dots are visited from the top left, so all neighbours
    // looked at are already decided, and a dropped dot crowds nobody: in a full row, dots 0, 3 and
    // 6 stay while 1, 2, 4 and 5 go. Positions off the left or top edge count as not kept.
    std::vector<bool> kept(dots.ink.size());
    auto was_kept = [&](int x, int y) { return x >= 0 && y >= 0 && kept[static_cast<std::size_t>(y * dots.width + x)]; };
    for (int y = 0; y < dots.height; ++y) {
        for (int x = 0; x < dots.width; ++x) {
            PointInk& ink = dots.ink[static_cast<std::size_t>(y * dots.width + x)];
            if (!ink.grid)
                continue;
            bool crowded = false;
            for (int d = 1; d < GRID_SPACING; ++d)
                crowded |= (along_rows && was_kept(x - d, y)) || (along_columns && was_kept(x, y - d));
            // Only the grid flag is cleared; a curve or the frame on the same dot remains.
            if (crowded)
                ink.grid = false;
            else
                kept[static_cast<std::size_t>(y * dots.width + x)] = true;
        }
    }
}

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
    // Rounding up could pass the terminal's edge by a dot, hence the cap of two dots per column.
    int dots_wide = std::max(1, std::min(columns * 2, int(height * 4 / 3 / dot_width + 0.5)));
    double dots = double(dots_wide) * dots_high;
    if (dots > double(MAX_PICTURE_PIXELS)) {
        // Both sides shrink by the square root, so their product comes down to the limit and the
        // shape is kept; truncating keeps it from going over.
        double scale = std::sqrt(double(MAX_PICTURE_PIXELS) / dots);
        dots_high = int(dots_high * scale);
        dots_wide = int(dots_wide * scale);
    }
    // An odd last dot column still takes a whole cell.
    int cells_wide = (dots_wide + 1) / 2;
    return {dots_wide, dots_high, (columns - cells_wide) / 2};
}

// The input numbers dots row by row, while Unicode numbers them mostly down the columns, so each
// bit is moved through DOT_BITS. Bit 2 (row 1, column 0) becomes 0x02, giving U+2802. An empty
// cell is a plain space, not the blank braille character U+2800.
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
    // The three-byte UTF-8 form: U+2802 comes out as E2 A0 82.
    return {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
}

BrailleDots braille_dots(const GraphicsSurface& surface, const BraillePicture& picture)
{
    BrailleDots dots {0, 0, {}};
    braille_dots(surface, picture, dots);
    return dots;
}

void braille_dots(const GraphicsSurface& surface, const BraillePicture& picture, BrailleDots& dots)
{
    dots.width = picture.dots_wide;
    dots.height = picture.dots_high;
    scaled_picture_ink(surface, dots.width, dots.height, dots.ink);
    // Thinned along a direction only when the grid's own dot pitch there
    // comes out closer than the spacing.
    bool along_rows = HORIZONTAL_GRID_STEP * dots.width < GRID_SPACING * HIRES_WIDTH;
    // The pitch in dots is step * height / HIRES_HEIGHT; multiplying out compares it with the
    // spacing without a division.
    bool along_columns = VERTICAL_GRID_STEP * dots.height < GRID_SPACING * HIRES_HEIGHT;
    if (along_rows || along_columns)
        thin_grid(dots, along_rows, along_columns);
}

std::uint8_t braille_cell_colour(const GraphicsSurface& surface, const BrailleDots& dots, int x, int y)
{
    PerCurve<int> counts {};
    bool frame = false, grid = false;
    // Cells at the right and bottom edges may be only partly covered by dots, so both loops stop
    // at the picture's size.
    for (int dy = 0; dy < 4 && y + dy < dots.height; ++dy) {
        for (int dx = 0; dx < 2 && x + dx < dots.width; ++dx) {
            const PointInk& ink = dots.at(x + dx, y + dy);
            // A dot where several curves meet counts once for each of them.
            for (int n = 0; n < GRAPH_CURVES; ++n)
                counts[static_cast<std::size_t>(n)] += (ink.curves >> n) & 1;
            frame |= ink.frame;
            grid |= ink.grid;
        }
    }
    return winning_colour(surface, counts, frame, grid);
}
