/*
 * Exercises the drawing calls on a surface held in memory and checks the result pixel by pixel.
 * Each test builds its own surface, mostly through a helper that selects the 640 by 200 mode, then
 * sets a colour and perhaps a line style, moves the pen, draws, and reads back pixels, pen, mode
 * and style. Order matters: a new surface is in text mode, where colour, pen and line calls are
 * ignored, so a mode has to be set first, and a successful mode change resets the line style. A
 * stub display covers the case where the display refuses a mode.
 */
#include "graphics_surface.h"

#include <gtest/gtest.h>

#include "display.h"

namespace {

// The pen starts at (0, 0) and the colour at 0, so a test must choose a colour before its lines
// can show up in lit_pixels.
GraphicsSurface hires_surface()
{
    GraphicsSurface surface;
    gfx_set_mode(surface, MODE_HIRES);
    return surface;
}

// Counting over the whole screen catches stray pixels that checks at single points would miss.
int lit_pixels(const GraphicsSurface& surface)
{
    int n = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            n += surface.pixel(x, y) != 0;
    return n;
}

// Accepts MODE_TEXT alone, so a surface built on it has to refuse MODE_HIRES. The other overrides
// are empty because the test looks at the surface, not at what the display receives.
class TextOnlyDisplay final : public Display {
public:
    bool shows_mode(int mode) const override { return mode == MODE_TEXT; }
    void enter_mode(int) override {}
    void present(const GraphicsSurface&) override {}
};

}

TEST(GraphicsSurface, ModesReportTheirSize)
{
    GraphicsSurface surface;
    EXPECT_EQ(gfx_video_config(surface).num_xpixels, 0);
    EXPECT_EQ(gfx_video_config(surface).num_ypixels, 0);
    ASSERT_TRUE(gfx_set_mode(surface, MODE_HIRES));
    EXPECT_EQ(gfx_video_config(surface).num_xpixels, 640);
    EXPECT_EQ(gfx_video_config(surface).num_ypixels, 200);
    ASSERT_TRUE(gfx_set_mode(surface, MODE_EGA_LOW));
    EXPECT_EQ(gfx_video_config(surface).num_xpixels, 320);
    EXPECT_EQ(gfx_video_config(surface).num_colors, 16);
    ASSERT_TRUE(gfx_set_mode(surface, MODE_EGA_HIRES));
    EXPECT_EQ(gfx_video_config(surface).num_xpixels, 640);
    EXPECT_EQ(gfx_video_config(surface).num_ypixels, 200);
    EXPECT_EQ(gfx_video_config(surface).num_colors, 16);
    // An unknown mode number is refused and the mode set before it stays in force.
    EXPECT_FALSE(gfx_set_mode(surface, 99));
    EXPECT_EQ(surface.mode(), MODE_EGA_HIRES);
}

TEST(GraphicsSurface, ColourIndexesAreClamped)
{
    struct ColourCase {
        int mode;
        int index;
        int selected;
    };
    // An index outside the mode's range selects the highest colour, and that holds for negative
    // ones too: -3 in MODE_EGA_LOW gives 15, not 0.
    const ColourCase cases[] = {
        {MODE_HIRES, 0, 0}, {MODE_HIRES, 1, 1}, {MODE_HIRES, 2, 1}, {MODE_HIRES, 15, 1},
        {MODE_HIRES, -1, 1}, {MODE_EGA_LOW, 7, 7}, {MODE_EGA_LOW, 16, 15}, {MODE_EGA_LOW, -3, 15},
        {MODE_EGA_HIRES, 0, 0}, {MODE_EGA_HIRES, 9, 9}, {MODE_EGA_HIRES, 15, 15}, {MODE_EGA_HIRES, 16, 15},
        {MODE_EGA_HIRES, -1, 15},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", gfx_set_color(" << c.index << ")");
        GraphicsSurface surface;
        // The mode must come before the colour: it sets the limit for clamping, and in text mode
        // the colour call would have no effect.
        gfx_set_mode(surface, c.mode);
        gfx_set_color(surface, c.index);
        EXPECT_EQ(surface.color(), c.selected);
    }
}

TEST(GraphicsSurface, SegmentsIncludeBothEnds)
{
    struct Segment {
        int x0, y0, x1, y1;
    };
    // Covers steep, flat, reversed, vertical and single-point segments, and the full diagonal of
    // the screen.
    const Segment segments[] = {
        {3, 4, 10, 20}, {10, 20, 3, 4}, {0, 0, 639, 199}, {5, 5, 5, 5}, {100, 50, 40, 52}, {7, 100, 7, 90},
    };
    for (const Segment& s : segments) {
        SCOPED_TRACE(::testing::Message() << "(" << s.x0 << "," << s.y0 << ") to (" << s.x1 << "," << s.y1 << ")");
        GraphicsSurface surface = hires_surface();
        gfx_set_color(surface, 1);
        gfx_move_to(surface, s.x0, s.y0);
        gfx_line_to(surface, s.x1, s.y1);
        EXPECT_EQ(surface.pixel(s.x0, s.y0), 1);
        EXPECT_EQ(surface.pixel(s.x1, s.y1), 1);
        // A line has one pixel for each step along its longer axis, plus the starting one: (3,4)
        // to (10,20) spans 7 by 16 and so lights 17.
        EXPECT_EQ(lit_pixels(surface), std::max(std::abs(s.x1 - s.x0), std::abs(s.y1 - s.y0)) + 1);
        EXPECT_EQ(surface.pen_x(), s.x1);
        EXPECT_EQ(surface.pen_y(), s.y1);
    }
}

TEST(GraphicsSurface, LineStyleWalkStartsAtTheLeftEndOrThePen)
{
    GraphicsSurface surface = hires_surface();
    gfx_set_color(surface, 1);
    // The highest bit belongs to the first pixel of the walk. These segments are 11 pixels long,
    // shorter than the 16-bit pattern, so each lights exactly one pixel and shows where its walk
    // began.
    gfx_set_line_style(surface, 0x8000);

    gfx_move_to(surface, 20, 5);
    gfx_line_to(surface, 10, 5);   // drawn from x = 10
    EXPECT_EQ(surface.pixel(10, 5), 1);
    EXPECT_EQ(surface.pixel(20, 5), 0);

    gfx_move_to(surface, 5, 20);
    gfx_line_to(surface, 5, 10);   // same x: drawn from the pen
    EXPECT_EQ(surface.pixel(5, 20), 1);
    EXPECT_EQ(surface.pixel(5, 10), 0);
    EXPECT_EQ(lit_pixels(surface), 2);
}

TEST(GraphicsSurface, LineStyleRestartsAtEverySegment)
{
    GraphicsSurface surface = hires_surface();
    gfx_set_color(surface, 1);
    gfx_set_line_style(surface, 0x8001);  // first pixel, then every 16th from the 16th
    gfx_move_to(surface, 0, 10);
    gfx_line_to(surface, 5, 10);
    gfx_line_to(surface, 40, 10);
    for (int x = 0; x <= 40; ++x) {
        // The second segment counts its pattern from x = 5, giving offsets 0, 15, 16, 31 and 32. x
        // = 5 is blank in the first segment, where it is the sixth pixel, and is lit by the
        // second. Had the pattern run on, the dots would fall elsewhere.
        bool lit = x == 0 || x == 5 || x == 5 + 15 || x == 5 + 16 || x == 5 + 31 || x == 5 + 32;
        EXPECT_EQ(surface.pixel(x, 10), lit ? 1 : 0) << "x " << x;
    }
}

TEST(GraphicsSurface, ColourZeroOverwritesAndBitsZeroLeaveAlone)
{
    GraphicsSurface surface = hires_surface();
    gfx_set_color(surface, 1);
    gfx_move_to(surface, 0, 0);
    gfx_line_to(surface, 15, 0);
    gfx_set_color(surface, 0);
    // 0xAAAA has its 1 bits at even offsets, so colour 0 erases even x, while the 0 bits leave the
    // odd pixels at 1. Hence the expected value x % 2.
    gfx_set_line_style(surface, 0xAAAA);
    gfx_move_to(surface, 0, 0);
    gfx_line_to(surface, 15, 0);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(surface.pixel(x, 0), x % 2) << "x " << x;
}

TEST(GraphicsSurface, ClippedSegmentsDrawTheirVisiblePartAndMoveThePen)
{
    GraphicsSurface surface = hires_surface();
    gfx_set_color(surface, 1);
    gfx_move_to(surface, -100, 150);
    gfx_line_to(surface, 700, 150);
    for (int x = 0; x < 640; ++x)
        ASSERT_EQ(surface.pixel(x, 150), 1) << "x " << x;
    // The row above holds 640 lit pixels, so an equal total proves that clipping put nothing on
    // another row.
    EXPECT_EQ(lit_pixels(surface), 640);

    gfx_line_to(surface, 700, -30000);  // wholly off the screen
    EXPECT_EQ(surface.pen_x(), 700);
    EXPECT_EQ(surface.pen_y(), -30000);
    EXPECT_EQ(lit_pixels(surface), 640);

    // The segment enters from below the screen, whose last row is 199, so its visible part runs
    // from 199 up to 190.
    gfx_move_to(surface, 10, 205);
    gfx_line_to(surface, 10, 190);
    EXPECT_EQ(surface.pixel(10, 199), 1);
    EXPECT_EQ(surface.pixel(10, 190), 1);
}

// A mode change clears the screen but keeps the pen and the colour: those are
// what ignored drawing could have left behind.
TEST(GraphicsSurface, TextModeIgnoresDrawing)
{
    GraphicsSurface surface;
    gfx_set_color(surface, 1);
    gfx_move_to(surface, 5, 5);
    gfx_line_to(surface, 50, 50);
    EXPECT_EQ(surface.pen_x(), 0);
    EXPECT_EQ(surface.pen_y(), 0);
    EXPECT_EQ(surface.color(), 0);
    gfx_set_mode(surface, MODE_HIRES);
    EXPECT_EQ(surface.color(), 0);
    gfx_set_color(surface, 1);
    // The pen is still at (0, 0), so this draws a single point. Had the ignored calls moved it to
    // (50, 50), a diagonal of 51 pixels would appear.
    gfx_line_to(surface, 0, 0);
    EXPECT_EQ(lit_pixels(surface), 1);
    EXPECT_EQ(surface.pixel(0, 0), 1);
}

TEST(GraphicsSurface, ModeChangeClearsAndResetsTheStyle)
{
    GraphicsSurface surface = hires_surface();
    gfx_set_color(surface, 1);
    gfx_set_line_style(surface, 0x0F0F);
    gfx_line_to(surface, 100, 100);
    // Selecting the mode already in force still clears the screen and restores the solid style.
    gfx_set_mode(surface, MODE_HIRES);
    EXPECT_EQ(lit_pixels(surface), 0);
    EXPECT_EQ(surface.line_style(), SOLID_LINE);
}

TEST(GraphicsSurface, ModeTheDisplayCannotShowChangesNothing)
{
    TextOnlyDisplay display;
    GraphicsSurface surface(&display);
    EXPECT_FALSE(gfx_set_mode(surface, MODE_HIRES));
    EXPECT_EQ(surface.mode(), MODE_TEXT);
    EXPECT_EQ(gfx_video_config(surface).num_xpixels, 0);
    EXPECT_TRUE(gfx_set_mode(surface, MODE_TEXT));

    GraphicsSurface drawn = hires_surface();
    gfx_set_color(drawn, 1);
    // The low eight bits light offsets 8 to 15 and 24 to 31. The line ends at x = 30, so 8 + 7 =
    // 15 pixels are lit, and the count below shows that the refused mode change erased none of
    // them.
    gfx_set_line_style(drawn, 0x00FF);
    gfx_line_to(drawn, 30, 0);
    EXPECT_FALSE(gfx_set_mode(drawn, 12));
    EXPECT_EQ(drawn.mode(), MODE_HIRES);
    EXPECT_EQ(drawn.line_style(), 0x00FF);
    EXPECT_EQ(lit_pixels(drawn), 15);
}

TEST(GraphicsSurface, RecordsTheRequestedColourAndStyleBesideTheClampedOne)
{
    GraphicsSurface surface = hires_surface();
    // In this mode 9, 7 and -300 all clamp to colour 1, so pixel() cannot tell the three lines
    // apart; requested_color() keeps the number as it was passed.
    gfx_set_color(surface, 9);
    gfx_move_to(surface, 0, 10);
    gfx_line_to(surface, 20, 10);
    gfx_set_color(surface, 7);
    gfx_set_line_style(surface, 0x8080);
    gfx_move_to(surface, 0, 10);
    gfx_line_to(surface, 20, 10);  // dots at x = 0, 8, 16 over the solid line
    gfx_set_color(surface, -300);
    gfx_set_line_style(surface, SOLID_LINE);
    gfx_move_to(surface, 5, 0);
    gfx_line_to(surface, 5, 20);
    for (int x = 0; x <= 20; ++x) {
        SCOPED_TRACE(::testing::Message() << "x " << x);
        bool dot = x % 8 == 0;
        EXPECT_EQ(surface.pixel(x, 10), 1);
        // The last line to write a pixel decides its record: the column at x = 5 was drawn last
        // and in the solid style, so it gives -300 and no pattern there.
        EXPECT_EQ(surface.requested_color(x, 10), x == 5 ? -300 : dot ? 7 : 9);
        EXPECT_EQ(surface.patterned(x, 10), dot && x != 5);
    }
    // A pixel never drawn and a position off the screen both read as 0.
    EXPECT_EQ(surface.requested_color(30, 10), 0);
    EXPECT_FALSE(surface.patterned(30, 10));
    EXPECT_EQ(surface.requested_color(-1, 10), 0);

    gfx_set_mode(surface, MODE_EGA_HIRES);
    EXPECT_EQ(surface.requested_color(0, 10), 0);
    EXPECT_FALSE(surface.patterned(0, 10));
}
