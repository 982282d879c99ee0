/*
 * Checks the picture of nine curves drawn from a 9 by 9 table, pixel by pixel, against rules
 * restated here. A table is drawn on a fresh surface in a chosen mode, and a walk over all 640 by
 * 200 positions then compares the lit pixels with a rule built from the frame, the grid dots and
 * the curves. The curve rules take their coordinates from graph_x and graph_y, so an error there
 * would shift drawing and expectation alike; the Scales test therefore pins both to literal
 * numbers. The last test adds colours, where the order of drawing decides which part owns a pixel.
 */
#include "fuel_graph.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t W = 640;
constexpr std::int16_t H = 200;
// These are the rows graph_y gives for the values 16, 32 and so on up to 240, as the table in the
// Scales test shows. They are literals so that the grid check does not depend on graph_y.
constexpr int GRID_ROWS[] = {187, 175, 162, 150, 137, 125, 112, 100, 88, 75, 63, 50, 38, 25, 13};

// The box ends at column 632, which is 8 * 79, and not at the screen edge; columns 633 to 639 stay
// dark.
bool on_frame(int x, int y)
{
    return ((x == 0 || x == 632) && y >= 0 && y <= 199) || ((y == 0 || y == 199) && x >= 0 && x <= 632);
}

// Horizontal grid lines are dotted, one pixel in eight, at columns 7, 15, 23 up to 631.
bool on_horizontal_grid(int x, int y)
{
    for (int row : GRID_ROWS) {
        if (y == row)
            return x >= 7 && x <= 631 && x % 8 == 7;
    }
    return false;
}

// Vertical grid lines stand at the seven inner curve points, 79 to 553, with a dot on each fourth
// row. Their dots at row 0 fall on the top of the frame, which matters once the two have different
// colours.
bool on_vertical_grid(int x, int y)
{
    return x >= 79 && x <= 553 && x % 79 == 0 && y % 4 == 0 && y <= 196;
}

bool frame_or_grid(int x, int y)
{
    return on_frame(x, y) || on_horizontal_grid(x, y) || on_vertical_grid(x, y);
}

FuelTable filled(std::int16_t value)
{
    FuelTable table;
    for (auto& row : table)
        row.fill(value);
    return table;
}

// The values must differ from their mirror images for the orientation tests to mean anything: row
// 0, column 1 holds 16, while row 1, column 0 holds 42. The remainder keeps them within 0 to 255,
// so all points lie on the screen.
FuelTable varied()
{
    FuelTable table;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            table[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>((r * 37 + c * c * 11 + (r ^ c) * 5) % 256);
    return table;
}

FuelTable transposed(const FuelTable& table)
{
    FuelTable t;
    for (std::size_t r = 0; r < 9; ++r)
        for (std::size_t c = 0; c < 9; ++c)
            t[c][r] = table[r][c];
    return t;
}

GraphicsSurface drawn(const FuelTable& table, CurveOrientation orientation, int mode = MODE_HIRES)
{
    GraphicsSurface surface;
    gfx_set_mode(surface, mode);
    // The size is read from the mode just set, so this has to follow gfx_set_mode. The checks
    // assume 640 by 200, and a mode passed in must have that size.
    VideoConfig config = gfx_video_config(surface);
    draw_fuel_graph(surface, table, orientation, config.num_xpixels, config.num_ypixels);
    return surface;
}

// Checks every pixel of the screen against a rule for the lit ones.
template <typename Rule>
void expect_pixels(const GraphicsSurface& surface, Rule lit)
{
    int wrong = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // All mismatches are counted, but just the first ten are printed, so a wholly wrong
            // picture does not flood the output. The increment stands behind the comparison so
            // that correct pixels leave the count alone.
            if ((surface.pixel(x, y) != 0) != lit(x, y) && ++wrong <= 10)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(surface.pixel(x, y));
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The curve rule restated, so the drawing is checked against it and not against itself.
std::int16_t expected_point(const FuelTable& t, CurveOrientation o, int n, int k)
{
    auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    // Curve n is a column of the table in one orientation and a row in the other; k steps along it
    // from left to right on the screen.
    return o == CurveOrientation::PerColumn ? t[uk][un] : t[un][uk];
}

// Distance from (x, y) to the segment between two points.
double distance_to_segment(int x, int y, int x0, int y0, int x1, int y1)
{
    double dx = x1 - x0, dy = y1 - y0;
    double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
    // The foot of the perpendicular is clamped to the segment, so a pixel beyond an end is
    // measured to that end point. Neighbouring points lie 79 columns apart, which keeps the
    // divisor above from being zero.
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

bool near_a_curve(const FuelTable& t, CurveOrientation o, int x, int y)
{
    for (int n = 0; n < 9; ++n) {
        for (int k = 0; k < 8; ++k) {
            // A drawn line has to round to whole pixels, so up to one pixel of distance counts as
            // being on the curve.
            if (distance_to_segment(x, y, graph_x(k, W), graph_y(expected_point(t, o, n, k), H), graph_x(k + 1, W),
                                    graph_y(expected_point(t, o, n, k + 1), H)) <= 1.0)
                return true;
        }
    }
    return false;
}

}

TEST(FuelGraph, Scales)
{
    const int columns[] = {0, 79, 158, 237, 316, 395, 474, 553, 632};
    for (int j = 0; j < 9; ++j)
        EXPECT_EQ(graph_x(j, W), columns[j]) << "graph_x(" << j << ")";

    struct Row {
        std::int16_t v;
        int y;
    };
    // The rows fit 199 minus v * 199 / 256, truncated toward zero: 16 gives 199 - 12 = 187.
    // Truncation is why -1 still lands on row 199 and -2 is the first value below the screen.
    const Row rows[] = {
        {0, 199}, {16, 187}, {32, 175}, {48, 162}, {64, 150}, {80, 137}, {96, 125}, {112, 112}, {128, 100},
        {144, 88}, {160, 75}, {176, 63}, {192, 50}, {208, 38}, {224, 25}, {240, 13}, {256, 0},
        {255, 1}, {-1, 199}, {-2, 200}, {-15, 210},
        // 16-bit arithmetic all the way
        {32767, -25272}, {-32768, 25671},
    };
    for (const Row& r : rows)
        EXPECT_EQ(graph_y(r.v, H), r.y) << "graph_y(" << r.v << ")";
}

TEST(FuelGraph, EqualValuesDrawOneLineOverFrameAndGrid)
{
    for (CurveOrientation o : {CurveOrientation::PerColumn, CurveOrientation::PerRow}) {
        GraphicsSurface surface = drawn(filled(128), o);
        // The value 128 maps to row 100, so all nine curves coincide there and fill the gaps
        // between the grid dots of that row.
        expect_pixels(surface, [](int x, int y) { return frame_or_grid(x, y) || (y == 100 && x <= 632); });
    }
}

TEST(FuelGraph, ValuesBelowTheScreenAreClippedAtTheBottom)
{
    // The value -15 maps to row 210, eleven rows below the last one. The curves must vanish
    // completely and not be pulled up to the bottom edge.
    GraphicsSurface surface = drawn(filled(-15), CurveOrientation::PerColumn);
    expect_pixels(surface, frame_or_grid);

    FuelTable dip = filled(0);
    dip[4][4] = -15;  // a point 11 rows below the screen
    surface = drawn(dip, CurveOrientation::PerRow);
    // Both segments of the dip run down from row 199: only that row of them is visible.
    expect_pixels(surface, [](int x, int y) { return frame_or_grid(x, y) || (y == 199 && x <= 632); });
    EXPECT_EQ(surface.pixel(316, 199), 1);
}

TEST(FuelGraph, CurvesLieOnTheirSegmentsThroughEveryVertex)
{
    const FuelTable table = varied();
    for (CurveOrientation o : {CurveOrientation::PerColumn, CurveOrientation::PerRow}) {
        SCOPED_TRACE(o == CurveOrientation::PerColumn ? "PerColumn" : "PerRow");
        GraphicsSurface surface = drawn(table, o);
        for (int n = 0; n < 9; ++n)
            for (int k = 0; k < 9; ++k)
                EXPECT_EQ(surface.pixel(graph_x(k, W), graph_y(expected_point(table, o, n, k), H)), 1)
                    << "curve " << n << ", point " << k;
        // Near a curve the rule returns the pixel's own state and so accepts either; which pixels
        // a sloping line picks is left open. Farther away, just frame and grid may be lit. The
        // vertex check above and the column check below make sure that the curves are there at
        // all.
        expect_pixels(surface, [&](int x, int y) {
            return near_a_curve(table, o, x, y) ? surface.pixel(x, y) != 0 : frame_or_grid(x, y);
        });
        // Every column of a curve is covered: the polylines have no gaps.
        for (int n = 0; n < 9; ++n) {
            for (int x = 0; x <= 632; ++x) {
                bool covered = false;
                for (int y = 0; y < H && !covered; ++y)
                    covered = surface.pixel(x, y) && near_a_curve(table, o, x, y);
                ASSERT_TRUE(covered) << "column " << x;
            }
        }
    }
}

TEST(FuelGraph, TransposedTableDrawsTheSamePictureInTheOtherOrientation)
{
    const FuelTable table = varied();
    GraphicsSurface by_column = drawn(table, CurveOrientation::PerColumn);
    GraphicsSurface by_row = drawn(transposed(table), CurveOrientation::PerRow);
    expect_pixels(by_column, [&](int x, int y) { return by_row.pixel(x, y) != 0; });

    GraphicsSurface other = drawn(table, CurveOrientation::PerRow);
    int differing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            differing += by_column.pixel(x, y) != other.pixel(x, y);
    // A table equal to its transpose would pass the comparison above whichever way it was drawn.
    // This shows that the table used really tells the orientations apart.
    EXPECT_GT(differing, 0) << "a table that is not its transpose draws differently";
}

TEST(FuelGraph, LeavesTheLastCurveSelected)
{
    const FuelTable table = varied();
    GraphicsSurface surface = drawn(table, CurveOrientation::PerRow);
    EXPECT_EQ(surface.color(), 1);
    EXPECT_EQ(surface.line_style(), SOLID_LINE);
    EXPECT_EQ(surface.pen_x(), 632);
    // The pen rests at the last point of the ninth curve. table[8][8] is that point in either
    // orientation, as both indices are 8.
    EXPECT_EQ(surface.pen_y(), graph_y(table[8][8], H));
}

// Text mode has no pixels to look at: what drawing there could leave behind
// is the pen and the colour, which a mode change keeps.
TEST(FuelGraph, DrawsNothingInTextMode)
{
    GraphicsSurface surface;
    draw_fuel_graph(surface, varied(), CurveOrientation::PerColumn, 0, 0);
    EXPECT_EQ(surface.mode(), MODE_TEXT);
    EXPECT_EQ(surface.color(), 0);
    EXPECT_EQ(surface.pen_x(), 0);
    EXPECT_EQ(surface.pen_y(), 0);
    gfx_set_mode(surface, MODE_HIRES);
    gfx_set_color(surface, 1);
    // From a pen still at the origin this line is a single pixel. Had the drawing in text mode
    // moved the pen, a longer line would appear.
    gfx_line_to(surface, 0, 0);
    expect_pixels(surface, [](int x, int y) { return x == 0 && y == 0; });
}

namespace {

FuelTable random_table(std::mt19937& random)
{
    // The range reaches below zero so that some curves leave the screen at the bottom and clipping
    // is covered as well.
    std::uniform_int_distribution<int> value(-15, 255);
    FuelTable table;
    for (auto& row : table)
        for (auto& v : row)
            v = static_cast<std::int16_t>(value(random));
    return table;
}

// The pixels that curve n alone writes.
std::vector<bool> curve_pixels(const FuelTable& t, CurveOrientation o, int n)
{
    // A separate surface without frame, grid or other curves shows what this curve writes even
    // where later ones cover it in the full picture.
    GraphicsSurface alone;
    gfx_set_mode(alone, MODE_HIRES);
    gfx_set_color(alone, 1);
    gfx_move_to(alone, graph_x(0, W), graph_y(expected_point(t, o, n, 0), H));
    for (int k = 1; k < 9; ++k)
        gfx_line_to(alone, graph_x(k, W), graph_y(expected_point(t, o, n, k), H));
    std::vector<bool> lit(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            lit[static_cast<std::size_t>(y * W + x)] = alone.pixel(x, y) != 0;
    return lit;
}

}

TEST(FuelGraph, SixteenColourScreenIsTheTwoColourOneInTheGraphsColours)
{
    // A fixed seed gives the same tables on each run with the same library, so a failing round can
    // be repeated.
    std::mt19937 random(15);
    for (int round = 0; round < 6; ++round) {
        // Round 0 puts all nine curves on row 100, the extreme case of overlap: the last must win,
        // giving colour 9 and curve 8.
        const FuelTable table = round == 0 ? filled(128) : random_table(random);
        for (CurveOrientation o : {CurveOrientation::PerColumn, CurveOrientation::PerRow}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << (o == CurveOrientation::PerRow ? " PerRow" : " PerColumn"));
            GraphicsSurface two = drawn(table, o);
            GraphicsSurface sixteen = drawn(table, o, MODE_EGA_HIRES);
            expect_pixels(sixteen, [&](int x, int y) { return two.pixel(x, y) != 0; });

            // The colour a pixel must have: the last curve through it, else the grid
            // (whose top dots lie on the frame), else the frame.
            std::vector<int> want(W * H, 0);
            // The grid is tested before the frame because it is drawn over it: pixel (79, 0)
            // belongs to both and must have the grid's 7, not the frame's 15.
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    want[static_cast<std::size_t>(y * W + x)] =
                        on_horizontal_grid(x, y) || on_vertical_grid(x, y) ? 7 : on_frame(x, y) ? 15 : 0;
            std::vector<int> curve(W * H, -1);
            // Going through the curves in ascending order lets a later one overwrite an earlier
            // one, just as on the screen.
            for (int n = 0; n < 9; ++n) {
                std::vector<bool> lit = curve_pixels(table, o, n);
                for (std::size_t i = 0; i < lit.size(); ++i)
                    if (lit[i]) {
                        want[i] = n + 1;
                        curve[i] = n;
                    }
            }
            int wrong = 0;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    auto i = static_cast<std::size_t>(y * W + x);
                    GraphPixel part = graph_pixel(sixteen, x, y);
                    // The curve has to be asked first, since the seventh curve, n = 6, has colour
                    // 7 just like the grid; the colour alone could not tell them apart.
                    GraphPart want_part = curve[i] >= 0      ? GraphPart::Curve
                                          : want[i] == 15    ? GraphPart::Frame
                                          : want[i] == 7     ? GraphPart::Grid
                                                             : GraphPart::Background;
                    // The two-colour picture must give the same part and curve as the
                    // sixteen-colour one, although its lit pixels do not differ in colour.
                    // graph_pixel therefore cannot rely on the pixel's colour there.
                    bool right = sixteen.pixel(x, y) == want[i] && part.part == want_part && part.curve == curve[i] &&
                                 graph_pixel(two, x, y).part == want_part && graph_pixel(two, x, y).curve == curve[i];
                    if (!right && ++wrong <= 10)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(sixteen.pixel(x, y))
                                      << ", want " << want[i] << "; part " << int(part.part) << " curve " << part.curve;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}
