// Sizing and encoding the braille picture.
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

// The terminal's colour for each screen colour: the order of the PC's
// palette is blue-green-red, the terminal's red-green-blue.
constexpr int ANSI_FOREGROUND[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

// Drops grid dots that lie within GRID_SPACING - 1 dots after one kept
// before them, along the rows, the columns or both.
void thin_grid(BrailleDots& dots, bool along_rows, bool along_columns)
{
    // Marks the grid dots that stay. Crowding is judged against these alone, so a dense line is
    // thinned and not wiped out: with dots at 0, 2, 4 and 6 along a row, 0 stays, 2 goes, 4 stays
    // and 6 goes.
    std::vector<bool> kept(dots.ink.size());
    // Only dots to the left and above are asked for, so the lower bounds are the only ones to
    // check.
    auto was_kept = [&](int x, int y) { return x >= 0 && y >= 0 && kept[static_cast<std::size_t>(y * dots.width + x)]; };
    for (int y = 0; y < dots.height; ++y) {
        for (int x = 0; x < dots.width; ++x) {
            PointInk& ink = dots.ink[static_cast<std::size_t>(y * dots.width + x)];
            if (!ink.grid)
                continue;
            bool crowded = false;
            for (int d = 1; d < GRID_SPACING; ++d)
                crowded |= (along_rows && was_kept(x - d, y)) || (along_columns && was_kept(x, y - d));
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
    // The height is limited by the rows or by the 4:3 shape across the full width. For 80 by 25
    // without pixel sizes it is min(24 * 2, 80 * 3 / 4) = 48, which gives 96 dots high, 128 wide
    // and a left margin of 8 columns.
    double height = std::min(rows * cell_height, columns * cell_width * 3 / 4);
    int dots_high = std::max(1, int(height / dot_height));
    int dots_wide = std::max(1, std::min(columns * 2, int(height * 4 / 3 / dot_width + 0.5)));
    double dots = double(dots_wide) * dots_high;
    if (dots > double(MAX_PICTURE_PIXELS)) {
        // The square root shrinks both sides by the same factor, which keeps the shape, and
        // rounding down keeps the product within the limit.
        double scale = std::sqrt(double(MAX_PICTURE_PIXELS) / dots);
        dots_high = int(dots_high * scale);
        dots_wide = int(dots_wide * scale);
    }
    // An odd width still needs a whole cell for its last column of dots.
    int cells_wide = (dots_wide + 1) / 2;
    return {dots_wide, dots_high, (columns - cells_wide) / 2};
}

std::string braille_cell(unsigned dots)
{
    if (dots == 0)
        return " ";
    // Moves the row-by-row bits to Unicode's dot numbers. Both top dots, 3, become 0x09, so the
    // character is U+2809, written in UTF-8 as E2 A0 89.
    unsigned bits = 0;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 2; ++column)
            if (dots & (1u << (2 * row + column)))
                bits |= DOT_BITS[row][column];
    unsigned code = 0x2800 + bits;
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
    // Fills the ink for the new width and height before thin_grid, which finds dots by y * width +
    // x.
    scaled_picture_ink(surface, dots.width, dots.height, dots.ink);
    // Thinned along a direction only when the grid's own dot pitch there
    // comes out closer than the spacing.
    bool along_rows = HORIZONTAL_GRID_STEP * dots.width < GRID_SPACING * HIRES_WIDTH;
    // The pitch in dots is step * size / screen size; multiplying out keeps the test in whole
    // numbers.
    bool along_columns = VERTICAL_GRID_STEP * dots.height < GRID_SPACING * HIRES_HEIGHT;
    if (along_rows || along_columns)
        thin_grid(dots, along_rows, along_columns);
}

std::uint8_t braille_cell_colour(const GraphicsSurface& surface, const BrailleDots& dots, int x, int y)
{
    // Counts for each of the nine curves how many of the cell's dots it inks; bit n of curves
    // belongs to curve n. Cells at the right and bottom edges may be cut short, so the loops stop
    // at the picture's size. winning_colour then settles on one colour, since a character can have
    // only one.
    std::array<int, 9> counts {};
    bool frame = false, grid = false;
    for (int dy = 0; dy < 4 && y + dy < dots.height; ++dy) {
        for (int dx = 0; dx < 2 && x + dx < dots.width; ++dx) {
            const PointInk& ink = dots.at(x + dx, y + dy);
            for (int n = 0; n < 9; ++n)
                counts[static_cast<std::size_t>(n)] += (ink.curves >> n) & 1;
            frame |= ink.frame;
            grid |= ink.grid;
        }
    }
    return winning_colour(surface, counts, frame, grid);
}

std::string terminal_colour(std::uint8_t colour)
{
    // The mask keeps the index within the 16 entries.
    return "\x1b[" + std::to_string(ANSI_FOREGROUND[colour & 15]) + "m";
}

std::string render_braille(const GraphicsSurface& surface, const BraillePicture& picture)
{
    BrailleDots dots = braille_dots(surface, picture);
    bool coloured = screen_colours(surface) > 2;
    // Matches no colour, so the first inked cell always sends its own. The value carries over from
    // row to row, because moving the cursor does not change the terminal's colour.
    int current = -1;
    // Coloured cells stand on the screen's black, so white and grey show on a light terminal too.
    std::string out = coloured ? SCREEN_BACKGROUND : "";
    int cells_wide = (picture.dots_wide + 1) / 2;
    int cells_high = (picture.dots_high + 3) / 4;
    for (int cell_row = 0; cell_row < cells_high; ++cell_row) {
        // Terminal positions count from 1, the picture's from 0.
        out += "\x1b[" + std::to_string(picture.top_row + cell_row + 1) + ";" + std::to_string(picture.left_column + 1) + "H";
        for (int cell = 0; cell < cells_wide; ++cell) {
            unsigned bits = 0;
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 2; ++column) {
                    int x = 2 * cell + column, y = 4 * cell_row + row;
                    // The cell counts are rounded up, so the last cells can reach past the dots;
                    // what lies outside stays blank.
                    if (x < dots.width && y < dots.height && dots.at(x, y).lit())
                        bits |= 1u << (2 * row + column);
                }
            }
            // A blank shows no foreground colour, so it needs no colour change and leaves current
            // as it is.
            if (coloured && bits != 0) {
                int colour = braille_cell_colour(surface, dots, 2 * cell, 4 * cell_row);
                if (colour != current)
                    out += terminal_colour(static_cast<std::uint8_t>(colour));
                current = colour;
            }
            out += braille_cell(bits);
        }
    }
    // Without this reset the last colour and the background would run on into later text.
    if (coloured)
        out += "\x1b[m";
    return out;
}
