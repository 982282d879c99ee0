// Braille pictures of the screen: their size and place, the cells and thin
// lines, the grid thinned where it crowds, and colours by curve.
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "braille_picture.h"
#include "braille_render.h"
#include "fuel_graph.h"
#include "picture_layout.h"
#include "screen_image.h"
#include "terminal_output.h"

TEST(BraillePicture, LargestFourToThreePictureThatFits)
{
    // Only the last size tells its pixels: 960 / 120 = 8 wide and 800 / 40 = 20 high for a cell.
    // The others use the shape assumed below, twice as high as wide.
    const TerminalSize sizes[] = {
        {80, 24, 0, 0}, {100, 40, 0, 0}, {200, 50, 0, 0}, {60, 24, 0, 0}, {40, 80, 0, 0}, {120, 40, 960, 800},
    };
    for (const TerminalSize& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.columns << " by " << size.rows);
        BraillePicture picture = braille_picture_size(size);
        double cell_width = size.x_pixels ? double(size.x_pixels) / size.columns : 1.0;
        double cell_height = size.y_pixels ? double(size.y_pixels) / size.rows : 2.0;
        // A cell holds 2 dots across and 4 down, and a part-filled cell counts whole: 77 dots down
        // need (77 + 3) / 4 = 20 cells.
        int cells_wide = (picture.dots_wide + 1) / 2;
        int cells_high = (picture.dots_high + 3) / 4;
        EXPECT_LE(picture.left_column + cells_wide, size.columns);
        EXPECT_LE(cells_high, size.rows - 1) << "one row kept free";
        // A dot is half a cell wide and a quarter high. With cells of 1 by 2 it is square, so 80
        // by 60 dots give 4:3; with cells of 8 by 20 it is 4 by 5.
        double shape = (picture.dots_wide * cell_width / 2) / (picture.dots_high * cell_height / 4);
        EXPECT_NEAR(shape, 4.0 / 3.0, 0.05);
        // The picture must nearly fill one direction. The spare cell allows for rounding to whole
        // dots while keeping the shape.
        EXPECT_TRUE(cells_wide >= size.columns - 1 || cells_high >= size.rows - 2) << "as large as it fits";
    }
}

TEST(BraillePicture, CellsAndThinLines)
{
    // An empty cell is a plain space. Otherwise the mask is added to U+2800 and written as UTF-8,
    // so 0x80 gives U+2880, the bytes E2 A2 80.
    EXPECT_EQ(braille_cell(0), " ");
    EXPECT_EQ(braille_cell(0x01), "\xE2\xA0\x81");  // top left: dot 1
    EXPECT_EQ(braille_cell(0x80), "\xE2\xA2\x80");  // bottom right: dot 8
    EXPECT_EQ(braille_cell(0xFF), "\xE2\xA3\xBF");

    // A one-pixel grid dot survives shrinking the screen to a tiny picture.
    GraphicsSurface surface;
    gfx_set_mode(surface, MODE_HIRES);
    gfx_set_color(surface, 1);
    gfx_move_to(surface, 321, 77);
    gfx_line_to(surface, 321, 77);
    // Counting over the whole small picture shows that the pixel is neither lost nor lit twice.
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            lit += scaled_pixel_lit(surface, x, y, 30, 20);
    EXPECT_EQ(lit, 1);
    // The place is scaled with whole numbers: 321 * 30 / 640 = 15 and 77 * 20 / 200 = 7.
    EXPECT_TRUE(scaled_pixel_lit(surface, 321 * 30 / 640, 77 * 20 / 200, 30, 20));
}

namespace {

BraillePicture picture_of(int dots_wide, int dots_high)
{
    return {dots_wide, dots_high, 0};
}

}

TEST(BraillePicture, GridIsThinnedOnlyWhereItCrowds)
{
    GraphicsSurface screen = sample_screen();
    // thin_rows means that grid dots beside each other in a row are kept apart, thin_columns the
    // same for dots above each other.
    struct SizeCase {
        int dots_wide, dots_high;
        bool thin_rows, thin_columns;
    };
    const SizeCase cases[] = {
        {120, 76, true, true},   // 60 by 20 cells
        {80, 52, true, true},    // 40 by 14: grid lines themselves crowd
        {30, 20, true, true},
        {200, 150, true, false}, // 100 by 40
        {240, 150, false, false}, // nothing crowds
        {320, 240, false, false},
        {700, 500, false, false}, // enlarged
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dots_wide << " by " << c.dots_high << " dots");
        BrailleDots dots = braille_dots(screen, picture_of(c.dots_wide, c.dots_high));
        ASSERT_EQ(dots.width, c.dots_wide);
        ASSERT_EQ(dots.height, c.dots_high);
        int grid_dots = 0, pooled_grid_dots = 0, wrong = 0;
        for (int y = 0; y < c.dots_high; ++y) {
            for (int x = 0; x < c.dots_wide; ++x) {
                // pooled is the plain scaled screen before thinning, the measure for what
                // braille_dots may take away.
                PointInk pooled = scaled_pixel_ink(screen, x, y, c.dots_wide, c.dots_high);
                const PointInk& ink = dots.at(x, y);
                // Curves and frame are never touched; the grid only loses dots.
                wrong += ink.curves != pooled.curves || ink.frame != pooled.frame || (ink.grid && !pooled.grid);
                if (!c.thin_rows && !c.thin_columns)
                    wrong += ink.lit() != scaled_pixel_lit(screen, x, y, c.dots_wide, c.dots_high);
                grid_dots += ink.grid;
                pooled_grid_dots += pooled.grid;
                // Looks back one and two dots, so grid dots must lie at least three apart: one at
                // x = 6 rules out 4 and 5.
                for (int d = 1; d < 3 && ink.grid; ++d) {
                    if (c.thin_rows && x >= d && dots.at(x - d, y).grid)
                        ADD_FAILURE() << "grid dots (" << x - d << ", " << y << ") and (" << x << ", " << y << ")";
                    if (c.thin_columns && y >= d && dots.at(x, y - d).grid)
                        ADD_FAILURE() << "grid dots (" << x << ", " << y - d << ") and (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // Dropping the whole grid would pass the spacing check, so some of it has to remain.
        EXPECT_GT(grid_dots, 0) << "some grid is left";
        if (c.thin_rows || c.thin_columns)
            EXPECT_LT(grid_dots, pooled_grid_dots);
        else
            EXPECT_EQ(grid_dots, pooled_grid_dots);
    }
}

TEST(BraillePicture, CellTakesTheColourOfItsCurve)
{
    GraphicsSurface sixteen;
    gfx_set_mode(sixteen, MODE_EGA_HIRES);
    GraphicsSurface two;
    gfx_set_mode(two, MODE_HIRES);
    // curves has one bit for each curve, so a dot can belong to several: the 0x0005 in both stands
    // for curves 0 and 2.
    auto curve = [](int n) { return PointInk {static_cast<std::uint16_t>(1u << n), false, false, 0}; };
    const PointInk frame {0, true, false, 0}, grid {0, false, true, 0}, both {0x0005, false, true, 0}, none {};
    struct CellCase {
        const char* name;
        std::vector<PointInk> dots; // the cell's 8 dots, row by row
        int colour;
    };
    // Curve n is expected in colour n + 1, the frame in 15 and the grid in 7. In the row with a
    // dot of two curves, curve 0 has two dots and curve 2 one, so the answer is 1; counting the
    // shared dot for curve 2 alone would make a tie and give 3.
    const CellCase cases[] = {
        {"empty", {none, none, none, none, none, none, none, none}, 0},
        {"grid alone", {grid, none, none, none, none, none, none, grid}, 7},
        {"frame over grid", {grid, frame, none, none, none, none, none, none}, 15},
        {"a curve over frame and grid", {frame, frame, grid, grid, none, none, curve(0), none}, 1},
        {"the curve with more dots", {curve(2), curve(2), curve(4), none, none, none, none, none}, 3},
        {"a tie goes to the later curve", {curve(2), curve(6), none, none, none, none, none, none}, 7},
        {"a dot of two curves counts for each", {both, curve(0), none, none, none, none, none, none}, 1},
        {"curve 8", {curve(8), grid, frame, none, none, none, none, none}, 9},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        BrailleDots dots {2, 4, c.dots};
        EXPECT_EQ(braille_cell_colour(sixteen, dots, 0, 0), c.colour);
        // On the two-colour screen whatever ink there is gives colour 1.
        EXPECT_EQ(braille_cell_colour(two, dots, 0, 0), c.colour != 0 ? 1 : 0);
    }
}

namespace {

// The colour (SGR number, 0 for none) of every non-blank braille cell in
// terminal output, by cell position.
std::vector<std::vector<int>> cell_colours(const std::string& out, int columns, int rows)
{
    // Blank or unwritten cells stay at -1, which keeps them apart from 0, a cell printed with no
    // colour set.
    std::vector<std::vector<int>> colours(static_cast<std::size_t>(rows), std::vector<int>(static_cast<std::size_t>(columns), -1));
    int row = 0, column = 0, sgr = 0;
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] == '\x1b') {
            // Understands only sequences that end in H (move) or m (colour); the parameters start
            // after the escape and its bracket. Positions count from 1 in the terminal and from 0
            // here.
            std::size_t end = out.find_first_of("Hm", i);
            std::string params = out.substr(i + 2, end - i - 2);
            if (out[end] == 'H')
                std::sscanf(params.c_str(), "%d;%d", &row, &column), --row, --column;
            else
                if (int code = params.empty() ? 0 : std::stoi(params); code < 40 || code > 47)
                    sgr = code; // a foreground, not the background
            i = end + 1;
        } else if (out[i] == ' ') {
            ++column;
            ++i;
        } else {
            if (row < rows && column < columns)
                colours[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = sgr;
            ++column;
            // A braille character is three bytes in UTF-8 but takes one column.
            i += 3;
        }
    }
    return colours;
}

}

TEST(BraillePicture, ColourScreenColoursEachCellByItsCurve)
{
    // Nine level curves far apart: the cells of each show its colour alone.
    FuelTable table;
    // Column c is level at 8 + 28 * c, from 8 up to 232, so neighbouring curves are 28 apart.
    for (std::size_t c = 0; c < 9; ++c)
        for (std::size_t r = 0; r < 9; ++r)
            table[r][c] = static_cast<std::int16_t>(8 + 28 * c);
    // The SGR number expected for curve n, drawn in colour n + 1. The two orders differ: colour 1
    // is blue, which SGR numbers 34, and colour 4 is red, 31.
    const int ansi[] = {34, 32, 36, 31, 35, 33, 37, 90, 94};
    for (int mode : {MODE_EGA_HIRES, MODE_HIRES}) {
        SCOPED_TRACE(mode);
        GraphicsSurface screen;
        gfx_set_mode(screen, mode);
        draw_fuel_graph(screen, table, CurveOrientation::PerColumn, HIRES_WIDTH, HIRES_HEIGHT);
        // 160 by 120 dots fill 80 by 30 cells, the size given to cell_colours below.
        BraillePicture picture = picture_of(160, 120);
        std::string out = render_braille(screen, picture);
        if (mode == MODE_HIRES) {
            EXPECT_EQ(out.find('m'), std::string::npos) << "no colour on the two-colour screen";
            continue;
        }
        std::vector<std::vector<int>> colours = cell_colours(out, 80, 30);
        for (int n = 0; n < 9; ++n) {
            // Searches down the middle of the picture for the first dot of curve n; four dot rows
            // make a cell row, so dot row 50 lies in cell row 12.
            int dot_row = 0;
            while (dot_row < 119 && !(scaled_pixel_ink(screen, 80, dot_row, 160, 120).curves >> n & 1))
                ++dot_row;
            int row = dot_row / 4;
            // The curve is level, so one row of cells holds it from side to side. Cells 0, 78 and
            // 79 at its ends are left out.
            for (int cell = 1; cell < 78; ++cell)
                EXPECT_EQ(colours[static_cast<std::size_t>(row)][static_cast<std::size_t>(cell)], ansi[n])
                    << "curve " << n << ", cell " << cell;
        }
        // The frame's left edge is white where no curve passes.
        EXPECT_EQ(colours[0][0], 97);
        // rfind from position 0 can match only at the start, so this asks whether the output
        // begins with the background.
        EXPECT_EQ(out.rfind(SCREEN_BACKGROUND, 0), 0u) << "on the screen's black";
        // The closing reset keeps the picture's colours from running on into later text.
        EXPECT_EQ(out.substr(out.size() - 3), "\x1b[m");
    }
}
