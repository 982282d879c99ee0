// Where the picture and its labels go, for terminals of every shape; and the
// words they say.
#include "label_layout.h"

#include <gtest/gtest.h>
#include <set>

#include "braille_picture.h"
#include "fuel_graph.h"
#include "graph_caption.h"
#include "hex_format.h"
#include "screen_image.h"
#include "terminal_capabilities.h"
#include "terminal_labels.h"

namespace {

// Level curves at these values.
CurveEnds level_curves(const std::array<std::int16_t, 9>& values)
{
    // A level curve ends on its own value; curves given equal values cannot be told apart by how
    // they arrive either.
    CurveValues curves;
    for (std::size_t n = 0; n < 9; ++n)
        curves[n].fill(values[n]);
    return curve_ends(curves);
}

// Curves ending far apart, from the bottom (curve 0) to near the top.
constexpr std::array<std::int16_t, 9> SPREAD_VALUES = {0x08, 0x24, 0x40, 0x5C, 0x78, 0x94, 0xB0, 0xCC, 0xE8};
// The values rise by 0x1C from curve to curve, so curve 8 ends highest and curve 0 lowest; the
// checks of the colour key rely on that.
const CurveEnds SPREAD_ENDS = level_curves(SPREAD_VALUES);
// All nine ending on the same value: their names must still not collide.
const CurveEnds SAME_ENDS = level_curves({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80});

// One terminal to lay out for. The size holds columns and rows, then the window's width and height
// in pixels, 0 where unknown; labelled tells whether the labels are expected to fit.
struct LayoutCase {
    const char* name;
    TerminalPicture picture;
    TerminalSize size;
    bool labelled;
};

// The limits are tried from both sides: 40 columns by 14 rows still get labels, while 39 columns
// or 13 rows do not. Where pixels are given they set the cell's shape: 1000 by 600 over 100 by 30
// cells is 10 by 20 each, and 400 by 1200 over 40 by 30 is 10 by 40.
const LayoutCase LAYOUT_CASES[] = {
    {"80 by 24", TerminalPicture::Braille, {80, 24, 0, 0}, true},
    {"odd width", TerminalPicture::Braille, {81, 25, 0, 0}, true},
    {"smallest labelled", TerminalPicture::Braille, {40, 14, 0, 0}, true},
    {"odd and small", TerminalPicture::Braille, {41, 15, 0, 0}, true},
    {"60 by 20", TerminalPicture::Braille, {60, 20, 0, 0}, true},
    {"tall window", TerminalPicture::Braille, {40, 100, 0, 0}, true},
    {"wide window", TerminalPicture::Braille, {250, 20, 0, 0}, true},
    {"large", TerminalPicture::Braille, {200, 60, 0, 0}, true},
    {"cells with pixels", TerminalPicture::Braille, {120, 40, 960, 800}, true},
    {"one column too narrow", TerminalPicture::Braille, {39, 24, 0, 0}, false},
    {"one row too short", TerminalPicture::Braille, {80, 13, 0, 0}, false},
    {"tiny", TerminalPicture::Braille, {10, 4, 0, 0}, false},
    {"sixel", TerminalPicture::Sixel, {100, 30, 1000, 600}, true},
    {"sixel, cells unknown", TerminalPicture::Sixel, {80, 24, 0, 0}, true},
    {"sixel, tall cells", TerminalPicture::Sixel, {40, 30, 400, 1200}, true},
    {"kitty", TerminalPicture::Kitty, {90, 30, 0, 0}, true},
    {"iTerm2, too small", TerminalPicture::Iterm2, {30, 30, 0, 0}, false},
};

// The cell row on which a braille picture shows a line across screen row y.
int drawn_braille_row(const PicturePlan& plan, int y)
{
    // Finds the line in the converted dots, so the answer comes from the drawing code and not from
    // the layout under test. A cell is four dots high: dot row 13 is in the picture's cell row 3.
    // The result is the topmost row lit in the middle column, or -1 if nothing is lit there.
    GraphicsSurface line;
    gfx_set_mode(line, MODE_HIRES);
    gfx_set_color(line, 1);
    gfx_move_to(line, 0, y);
    gfx_line_to(line, 639, y);
    BrailleDots dots = braille_dots(line, {int(plan.width), int(plan.height), 0});
    for (int d = 0; d < dots.height; ++d)
        if (dots.at(dots.width / 2, d).lit())
            return plan.cells.row + d / 4;
    return -1;
}

bool same_cells(const CellArea& a, const CellArea& b)
{
    return a.column == b.column && a.row == b.row && a.columns == b.columns && a.rows == b.rows;
}

}

// Holds names at the curve ends and the colour key to the same rules of placement. Rows and
// columns count from 0, so the last row is size.rows - 1.
TEST(LabelLayout, LabelsFitAroundThePictureAtEverySize)
{
    for (const LayoutCase& c : LAYOUT_CASES) {
        for (bool colour_key : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (colour_key ? ", colour key" : ", names at the ends"));
            const TerminalSize& size = c.size;
            LabelLayout layout = layout_labels(c.picture, size, DEFAULT_SIXEL_LIMIT, SPREAD_ENDS, colour_key);
            ASSERT_EQ(layout.labelled, c.labelled);
            const CellArea& cells = layout.picture.cells;
            if (!c.labelled) {
                EXPECT_TRUE(same_cells(cells, plan_picture(c.picture, size, DEFAULT_SIXEL_LIMIT).cells))
                    << "the picture as without labels";
                continue;
            }
            int right = cells.column + cells.columns; // first column after the picture
            int bottom = cells.row + cells.rows;      // first row under it
            EXPECT_EQ(layout.title.row, 0);
            EXPECT_EQ(layout.title.column, 0);
            EXPECT_EQ(cells.row, 1) << "the picture right under the title";
            EXPECT_EQ(layout.hint.row, size.rows - 1);
            EXPECT_LT(bottom, size.rows - 1) << "the index row lies above the hint";
            // Scale, picture and legend side by side, centred.
            int left = layout.scale[0].column;
            // Three columns for the scale: two hex digits and a blank.
            EXPECT_EQ(cells.column, left + 3);
            // To the right of the picture six columns are needed: one blank, then five for a name
            // such as "col 0".
            EXPECT_LE(right + 6, size.columns);
            // Compares the blank columns on both sides. An odd number of them cannot be halved, so
            // 5 on the left and 6 on the right still pass.
            EXPECT_LE(std::abs(left - (size.columns - right - 6)), 1) << "centred";
            for (std::size_t i = 0; i < layout.scale.size(); ++i) {
                EXPECT_EQ(layout.scale[i].column, left);
                EXPECT_GE(layout.scale[i].row, cells.row);
                EXPECT_LT(layout.scale[i].row, bottom);
                if (i > 0) {
                    EXPECT_LT(layout.scale[i].row, layout.scale[i - 1].row) << "higher values higher up";
                }
            }
            EXPECT_EQ(layout.scale[0].row, bottom - 1) << "00 on the bottom row";
            EXPECT_EQ(layout.scale[4].row, cells.row) << "FF on the top row";
            for (std::size_t j = 0; j < layout.index.size(); ++j) {
                EXPECT_EQ(layout.index[j].row, bottom);
                EXPECT_GE(layout.index[j].column, cells.column);
                EXPECT_LT(layout.index[j].column, right);
                if (j > 0) {
                    EXPECT_GT(layout.index[j].column, layout.index[j - 1].column + 1) << "a blank between digits";
                }
            }
            EXPECT_EQ(layout.index[0].column, cells.column);
            EXPECT_GE(layout.index[8].column, right - 2) << "8 at the right edge";
            // A set keeps a repeated row once, so nine entries at the end mean nine different
            // rows.
            std::set<int> legend_rows;
            for (std::size_t n = 0; n < layout.legend.size(); ++n) {
                EXPECT_EQ(layout.legend[n].column, right + 1);
                EXPECT_GE(layout.legend[n].row, cells.row);
                // Names may reach below the picture onto the index row, as they stand to the right
                // of its digits; the hint's row is the limit.
                EXPECT_LT(layout.legend[n].row, size.rows - 1);
                legend_rows.insert(layout.legend[n].row);

            }
            EXPECT_EQ(legend_rows.size(), 9u) << "no name overwrites another";
            if (colour_key) {
                // The key lists the curves in the order the names at their ends have.
                LabelLayout ends = layout_labels(c.picture, size, DEFAULT_SIXEL_LIMIT, SPREAD_ENDS, false);
                for (std::size_t n = 0; n < 9; ++n)
                    for (std::size_t m = 0; m < 9; ++m)
                        EXPECT_EQ(layout.legend[n].row < layout.legend[m].row, ends.legend[n].row < ends.legend[m].row)
                            << "curves " << n << " and " << m;
                // Curves 0 and 8 end lowest and highest, so they must hold the outer rows of the
                // key, with the seven others between them.
                EXPECT_EQ(std::abs(layout.legend[8].row - layout.legend[0].row), *legend_rows.rbegin() - *legend_rows.begin());
            }
        }
    }
}

TEST(LabelLayout, NamesStandWhereTheirCurvesEndOrAsNearAsTheyCan)
{
    const TerminalSize size {100, 40, 0, 0};
    LabelLayout apart = layout_labels(TerminalPicture::Braille, size, DEFAULT_SIXEL_LIMIT, SPREAD_ENDS, false);
    for (std::size_t n = 0; n < 9; ++n)
        EXPECT_EQ(apart.legend[n].row, drawn_braille_row(apart.picture, graph_y(SPREAD_VALUES[n], HIRES_HEIGHT)))
            << "curve " << n;
    LabelLayout level = layout_labels(TerminalPicture::Braille, size, DEFAULT_SIXEL_LIMIT, SAME_ENDS, false);
    std::set<int> rows;
    // Row numbers grow downwards, so lowest becomes the topmost row of the block and highest its
    // bottom row. Nine different rows that span 8 leave no gap.
    int lowest = 1000, highest = 0;
    for (const LabelSpot& spot : level.legend) {
        rows.insert(spot.row);
        lowest = std::min(lowest, spot.row);
        highest = std::max(highest, spot.row);
    }
    EXPECT_EQ(rows.size(), 9u);
    EXPECT_EQ(highest - lowest, 8) << "nine rows in a block";
    EXPECT_LE(lowest, level.scale[2].row);
    EXPECT_GE(highest, level.scale[2].row);

    // Every name on the top row, or below the bottom: the block is pushed inside.
    for (std::int16_t end : {std::int16_t(0xFF), std::int16_t(-15)}) {
        // In the smallest labelled terminal, rows 0 and 13 belong to the title and the hint. That
        // leaves 1 to 12 for nine names, so a block around a curve end at the top or the bottom
        // has to be moved, not squeezed.
        LabelLayout edge = layout_labels(TerminalPicture::Braille, {40, 14, 0, 0}, DEFAULT_SIXEL_LIMIT,
                                         level_curves({end, end, end, end, end, end, end, end, end}), false);
        std::set<int> distinct;
        for (const LabelSpot& spot : edge.legend) {
            distinct.insert(spot.row);
            EXPECT_GE(spot.row, 1);
            EXPECT_LE(spot.row, 12);
        }
        EXPECT_EQ(distinct.size(), 9u) << "ends at " << end;
    }
}

TEST(LabelLayout, ScaleRowsAreWhereThePictureDrawsThoseValues)
{
    // A line across the screen at each value's row, drawn into each form's picture.
    for (const LayoutCase& c : LAYOUT_CASES) {
        if (!c.labelled || c.picture == TerminalPicture::Kitty)
            continue;
        SCOPED_TRACE(c.name);
        LabelLayout layout = layout_labels(c.picture, c.size, DEFAULT_SIXEL_LIMIT, SPREAD_ENDS, false);
        const PicturePlan& plan = layout.picture;
        for (std::size_t i = 0; i < SCALE_VALUES.size(); ++i) {
            GraphicsSurface line;
            gfx_set_mode(line, MODE_HIRES);
            gfx_set_color(line, 1);
            std::int16_t y = graph_y(SCALE_VALUES[i], HIRES_HEIGHT);
            gfx_move_to(line, 0, y);
            gfx_line_to(line, 639, y);
            // A scaled line can light dots or pixels in more than one cell row, so the rows are
            // gathered and the label may be on any of them.
            std::set<int> cell_rows;
            if (c.picture == TerminalPicture::Braille) {
                BrailleDots dots = braille_dots(line, {int(plan.width), int(plan.height), 0});
                for (int d = 0; d < dots.height; ++d)
                    if (dots.at(dots.width / 2, d).lit())
                        cell_rows.insert(plan.cells.row + d / 4);
            } else {
                // The screen is scaled into the picture less a margin on each side, so row p of
                // that inner part is row p + MARGIN_Y of the picture. Dividing by the cell height
                // gives the cell row: with cells 20 pixels high, picture row 45 falls in cell row
                // 2.
                int inner = int(plan.height) - 2 * MARGIN_Y;
                for (int p = 0; p < inner; ++p)
                    if (scaled_pixel_lit(line, int(plan.width) / 2, p, int(plan.width) - 2 * MARGIN_X, inner))
                        cell_rows.insert(plan.cells.row + int((p + MARGIN_Y) / cell_height_pixels(c.size)));
            }
            // The message below reads the first element, which an empty set does not have.
            ASSERT_FALSE(cell_rows.empty());
            EXPECT_TRUE(cell_rows.count(layout.scale[i].row)) << signed_hex_text(SCALE_VALUES[i]).c_str() << " on row "
                                                              << layout.scale[i].row << ", drawn on " << *cell_rows.begin();
        }
    }
}

TEST(GraphCaption, TitleNamesTheFileTheAxisTheRangeAndTheHiddenCells)
{
    // The filling runs from 0x10 to 0x58, so the extremes in the title come from the three cells
    // set below: -15 is written -0F, and 0 and -15 are the two at or below 00. A cell and its
    // mirror image differ, as 0x11 at [0][1] and 0x18 at [1][0], so swapped rows and columns would
    // show.
    FuelTable table;
    for (std::size_t r = 0; r < 9; ++r)
        for (std::size_t c = 0; c < 9; ++c)
            table[r][c] = static_cast<std::int16_t>(0x10 + 8 * r + c);
    table[2][3] = 0;
    table[4][4] = -15;
    table[8][0] = 0xFF;
    GraphCaption columns = graph_caption("fuelcols", "maps/car.txt", CurveOrientation::PerColumn, table);
    EXPECT_EQ(columns.title, "fuelcols maps/car.txt: one curve per column, x = row 0 to 8; values -0F to FF; "
                             "2 at or below 00, 1 at FF");
    GraphCaption rows = graph_caption("fuelrows", "car.txt", CurveOrientation::PerRow, table);
    EXPECT_EQ(rows.title, "fuelrows car.txt: one curve per row, x = column 0 to 8; values -0F to FF; "
                          "2 at or below 00, 1 at FF");
    for (std::size_t n = 0; n < 9; ++n) {
        EXPECT_EQ(columns.names[n], "col " + std::to_string(n));
        EXPECT_EQ(rows.names[n], "row " + std::to_string(n));
        for (std::size_t k = 0; k < 9; ++k) {
            EXPECT_EQ(columns.curve_values[n][k], table[k][n]);
            EXPECT_EQ(rows.curve_values[n][k], table[n][k]);
        }
        EXPECT_EQ(columns.ends.values[n], table[8][n]);
    }
}

// The first and the last row as the terminal gets them: the text after the
// cursor moves to their first cells, up to the next label's.
TitleLines shown_rows(const GraphCaption& caption, int columns)
{
    // Cursor positions in the terminal count from 1, so layout row 0 is row 1 there and the hint's
    // row is 24.
    const int rows = 24;
    LabelLayout layout = layout_labels(TerminalPicture::Braille, {columns, rows, 0, 0}, DEFAULT_SIXEL_LIMIT,
                                       caption.ends, false);
    std::string out = terminal_labels(layout, caption, columns, false);
    auto text_at = [&](int row) {
        const std::string move = "\x1b[" + std::to_string(row) + ";1H";
        std::size_t from = out.find(move);
        EXPECT_NE(from, std::string::npos) << "row " << row;
        from += move.size();
        // If no escape character follows, find returns npos and substr takes the rest of the
        // output.
        return out.substr(from, out.find('\x1b', from) - from);
    };
    return {text_at(1), text_at(rows)};
}

// The counts leave the title first, then the range. Once the axis is gone too, the range goes
// beside the hint if it fits there, after the file name if not, and is left out where neither has
// room.
TEST(GraphCaption, WhatTheTitleHasNoRoomForFollowsTheWayBack)
{
    FuelTable zeros {};
    FuelTable mixed;
    for (auto& row : mixed)
        row.fill(0x40);
    // Rows 0 to 2 give 3 * 9 = 27 cells at or below 00 and rows 7 and 8 give 18 at FF; the 0x40 in
    // between counts for neither.
    for (std::size_t c = 0; c < 9; ++c) {
        mixed[0][c] = 0;
        mixed[1][c] = mixed[2][c] = -15;
        mixed[7][c] = mixed[8][c] = 0xFF;
    }
    // The lengths of the parts explain the widths tried below: the heading is 25 characters, the
    // axis 36, the flat range 15 and its counts 26, with two more for each separator.
    const std::string heading = "fuelcols examples/map.txt";
    const std::string axis = "one curve per column, x = row 0 to 8";
    const std::string hint = "Enter: back";
    const std::string flat_range = "values 00 to 00", flat_counts = "81 at or below 00, 0 at FF";
    // Two-digit counts, the widest the title has.
    const std::string mixed_range = "values -0F to FF", mixed_counts = "27 at or below 00, 18 at FF";
    struct WidthCase {
        const FuelTable* table;
        std::string file;
        int columns;
        std::string title;
        std::string last;
    };
    // In the title, 25 + 2 + 36 is 63, the range makes it 80 and the counts 108, so 107 columns
    // lose the counts and 79 the range as well. On the last row, the hint, two blanks and the flat
    // counts take 39 columns, the mixed counts exactly 40; with the range it is 56 and 58.
    const WidthCase cases[] = {
        {&zeros, "examples/map.txt", 200, heading + ": " + axis + "; " + flat_range + "; " + flat_counts, hint},
        {&zeros, "examples/map.txt", 108, heading + ": " + axis + "; " + flat_range + "; " + flat_counts, hint},
        {&zeros, "examples/map.txt", 107, heading + ": " + axis + "; " + flat_range, hint + "  " + flat_counts},
        {&zeros, "examples/map.txt", 80, heading + ": " + axis + "; " + flat_range, hint + "  " + flat_counts},
        {&zeros, "examples/map.txt", 79, heading + ": " + axis, hint + "  " + flat_range + "; " + flat_counts},
        {&zeros, "examples/map.txt", 60, heading, hint + "  " + flat_range + "; " + flat_counts},
        {&zeros, "examples/map.txt", 40, heading, hint + "  " + flat_counts},
        {&mixed, "examples/map.txt", 80, heading + ": " + axis, hint + "  " + mixed_range + "; " + mixed_counts},
        {&mixed, "examples/map.txt", 60, heading, hint + "  " + mixed_range + "; " + mixed_counts},
        {&mixed, "examples/map.txt", 40, heading, hint + "  " + mixed_counts},
        // The range has no room beside the way back, but after a short name.
        {&zeros, "map.txt", 40, "fuelcols map.txt: " + flat_range, hint + "  " + flat_counts},
        // Widths are characters, not bytes: 19 of them for 25 bytes.
        {&zeros, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC.txt", 57,
         "fuelcols \xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC.txt: " + axis,
         hint + "  " + flat_range + "; " + flat_counts},
        // A file name that does not fit is cut where the terminal ends; the counts still show.
        {&mixed, "a/rather/long/directory/of/maps/car.txt", 40, "fuelcols a/rather/long/directory/of/maps",
         hint + "  " + mixed_counts},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << ", " << c.columns << " columns");
        GraphCaption caption = graph_caption("fuelcols", c.file, CurveOrientation::PerColumn, *c.table);
        TitleLines shown = shown_rows(caption, c.columns);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.last, c.last);
    }
}

TEST(GraphCaption, FileNamesReachTheTerminalAsTextOnly)
{
    struct TextCase {
        std::string in;
        std::string out;
    };
    // Bytes that are no valid UTF-8 give one question mark each, and so do the two bytes of
    // U+009B; a refused character such as U+202E gives one for its three bytes. Some literals are
    // split in two because a hex escape takes in any hex digits that follow it, as the 31 after
    // 9B.
    const TextCase cases[] = {
        {"map.txt", "map.txt"},
        {"\x1b]0;owned\x07.txt", "?]0;owned?.txt"},
        {"tab\there\r\n", "tab?here??"},
        {"Kennfeld \xC3\xA4\xE2\x82\xAC.txt", "Kennfeld \xC3\xA4\xE2\x82\xAC.txt"}, // a-umlaut, euro sign
        {"\xC2\x9B" "31m", "??31m"},           // U+009B, a control introducer
        {"\xC3", "?"},                          // cut short
        {"\xE2\x82", "??"},
        {"\xC0\xAF", "??"},                     // over-long
        {"\xED\xA0\x80", "???"},                // a surrogate
        {"\x7F\xFF", "??"},
        {"map\xE2\x80\xAEtxt.exe", "map?txt.exe"},        // U+202E, right-to-left override
        {"\xE2\x80\xAA\xE2\x81\xA6x\xE2\x81\xA9", "??x?"}, // U+202A, U+2066, U+2069
        {"\xE2\x80\xA9\xE2\x81\xAA", "\xE2\x80\xA9\xE2\x81\xAA"}, // their neighbours U+2029, U+206A stay
        {"a\xEF\xBF\xBE" "b\xEF\xBF\xBF", "a?b?"},      // U+FFFE, U+FFFF: no XML character
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                // U+FFFD is one
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(printable_text(c.in), c.out) << c.in;
    // Outside UTF-8, the euro sign's 0x82 would be a control.
    EXPECT_EQ(eight_bit_text("Kennfeld \xE4 \xE2\x82\xAC.txt"), "Kennfeld \xE4 \xE2?\xAC.txt");
}

TEST(GraphCaption, CurvesThatEndTogetherAreOrderedByHowTheyArrive)
{
    // Before the changes below, curve n ends at 0x10 * n + 8, from 0x08 up to 0x88.
    CurveValues curves;
    for (std::size_t n = 0; n < 9; ++n)
        for (std::size_t k = 0; k < 9; ++k)
            curves[n][k] = static_cast<std::int16_t>(0x10 * n + k);
    // 2, 5 and 7 end on F0; 5 comes from higher, 2 and 7 alike until point 3.
    for (std::size_t n : {2u, 5u, 7u})
        curves[n][8] = 0xF0;
    // Ties are settled by walking back from the end: at point 7 curve 5 has 0xE0 against 0xD0, so
    // it comes first.
    curves[5][7] = 0xE0;
    curves[2][7] = curves[7][7] = 0xD0;
    // Points 4 to 6 are made equal so that curves 2 and 7 are told apart only at point 3, where
    // 0x90 puts 2 above 7.
    for (std::size_t k = 4; k < 7; ++k)
        curves[7][k] = curves[2][k];
    curves[2][3] = 0x90;
    curves[7][3] = 0x40;
    CurveEnds ends = curve_ends(curves);
    EXPECT_EQ(ends.values[5], 0xF0);
    // The list holds curve numbers, highest end first: the three on 0xF0, then 8 at 0x88 down to 0
    // at 0x08.
    EXPECT_EQ(ends.top_down, (std::array<int, 9> {5, 2, 7, 8, 6, 4, 3, 1, 0}));

    CurveValues level;
    for (auto& curve : level)
        curve.fill(0x80);
    EXPECT_EQ(curve_ends(level).top_down, (std::array<int, 9> {0, 1, 2, 3, 4, 5, 6, 7, 8})) << "equal curves by number";
}
