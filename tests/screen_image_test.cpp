// The screen pooled into a picture of any size, held to what lies under each
// point as counted from the screen's side.
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "fuel_graph.h"
#include "graphics_surface.h"
#include "screen_image.h"

namespace {

// The screen lines a picture line shows, found from the screen's side: when
// the picture is smaller, each screen line counts in the one picture line its
// far edge falls in; when larger, each picture line shows the screen line its
// near edge falls in. Exact fractions, no pooling code.
std::vector<std::vector<int>> lines_shown(int picture_size, int screen_size)
{
    std::vector<std::vector<int>> shown(static_cast<std::size_t>(picture_size));
    if (picture_size <= screen_size) {
        for (int s = 0; s < screen_size; ++s) {
            // The picture line p with p < (s + 1) * picture / screen <= p + 1.
            long long edge = (long long)(s + 1) * picture_size;
            auto p = static_cast<std::size_t>((edge + screen_size - 1) / screen_size - 1);
            shown[p].push_back(s);
        }
    } else {
        for (int p = 0; p < picture_size; ++p)
            shown[static_cast<std::size_t>(p)].push_back(int((long long)p * screen_size / picture_size));
    }
    return shown;
}

// What every point of the picture must show: the parts of the graph under
// it, and the colour of the curve with the most pixels there (the later
// curve on a tie), else the frame's, else the grid's.
std::vector<PointInk> expected_ink(const GraphicsSurface& surface, int width, int height)
{
    auto columns = lines_shown(width, HIRES_WIDTH);
    auto rows = lines_shown(height, HIRES_HEIGHT);
    std::vector<PointInk> ink(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            PointInk& point = ink[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            std::array<int, 9> counts {};
            for (int sy : rows[std::size_t(y)]) {
                for (int sx : columns[std::size_t(x)]) {
                    GraphPixel pixel = graph_pixel(surface, sx, sy);
                    if (pixel.part == GraphPart::Curve) {
                        point.curves = static_cast<std::uint16_t>(point.curves | 1u << pixel.curve);
                        ++counts[std::size_t(pixel.curve)];
                    }
                    point.frame |= pixel.part == GraphPart::Frame;
                    point.grid |= pixel.part == GraphPart::Grid;
                }
            }
            int best = -1;
            for (int n = 0; n < 9; ++n) {
                if (counts[std::size_t(n)] > 0 && (best < 0 || counts[std::size_t(n)] >= counts[std::size_t(best)]))
                    best = n;
            }
            if (best >= 0)
                point.colour = shown_colour(surface, curve_color(best));
            else if (point.frame)
                point.colour = shown_colour(surface, FRAME_COLOR);
            else if (point.grid)
                point.colour = shown_colour(surface, GRID_COLOR);
        }
    }
    return ink;
}

bool same_ink(const PointInk& a, const PointInk& b)
{
    return a.curves == b.curves && a.frame == b.frame && a.grid == b.grid && a.colour == b.colour;
}

}

// The whole picture pooled at once, and a point pooled alone, must show what
// lies under each point: on random screens of each graphics mode, shrunk
// (where the grid is thinned too), kept and enlarged, and in text mode.
TEST(ScreenImage, PooledPictureShowsWhatLiesUnderEachPoint)
{
    std::mt19937 random(12);
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    const int modes[] = {MODE_HIRES, MODE_EGA_HIRES, MODE_EGA_LOW, MODE_TEXT};
    const std::array<int, 2> sizes[] = {{1, 1},     {2, 3},     {30, 20},   {80, 52},   {120, 76},  {161, 97},
                                        {200, 150}, {240, 150}, {639, 199}, {640, 200}, {641, 201}, {700, 500},
                                        {1283, 411}};
    for (int mode : modes) {
        for (int screen = 0; screen < 4; ++screen) {
            GraphicsSurface surface;
            gfx_set_mode(surface, mode);
            // Lines of every kind: curves, the frame's colour, patterned
            // grid lines, colours out of range, some off the screen.
            for (int line = 0; line < 6 + 10 * screen; ++line) {
                gfx_set_color(surface, below(20) - 2);
                gfx_set_line_style(surface, below(3) == 0 ? static_cast<std::uint16_t>(random()) : SOLID_LINE);
                gfx_move_to(surface, below(700) - 30, below(240) - 20);
                gfx_line_to(surface, below(700) - 30, below(240) - 20);
            }
            for (const auto& size : sizes) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << ", screen " << screen << ", " << size[0]
                                                  << " by " << size[1]);
                std::vector<PointInk> ink(3, PointInk {1, true, true, 1}); // what was there must go
                scaled_picture_ink(surface, size[0], size[1], ink);
                ASSERT_EQ(ink.size(), std::size_t(size[0]) * std::size_t(size[1]));
                std::vector<PointInk> expected = expected_ink(surface, size[0], size[1]);
                int wrong = 0;
                for (int y = 0; y < size[1]; ++y) {
                    for (int x = 0; x < size[0]; ++x) {
                        const PointInk& want = expected[std::size_t(y) * std::size_t(size[0]) + std::size_t(x)];
                        const PointInk& got = ink[std::size_t(y) * std::size_t(size[0]) + std::size_t(x)];
                        bool same = same_ink(got, want) && same_ink(scaled_pixel_ink(surface, x, y, size[0], size[1]), want);
                        if (!same && wrong++ < 3)
                            ADD_FAILURE() << "point (" << x << ", " << y << ")";
                    }
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// One lit pixel, (101, 51), and the points that must show it, worked out by hand.
TEST(ScreenImage, OnePixelShowsInThePointsOverIt)
{
    GraphicsSurface surface;
    gfx_set_mode(surface, MODE_HIRES);
    gfx_set_color(surface, 1);
    gfx_move_to(surface, 101, 51);
    gfx_line_to(surface, 101, 51);
    struct Case {
        int width;
        int height;
        std::vector<std::array<int, 2>> lit;
    };
    const Case cases[] = {
        {640, 200, {{101, 51}}},
        {320, 100, {{50, 25}}},
        // 102 * 213 / 640 = 33.9 and 52 * 67 / 200 = 17.4: the points the pixel's far corner lies in.
        {213, 67, {{33, 17}}},
        {1, 1, {{0, 0}}},
        {1280, 400, {{202, 102}, {203, 102}, {202, 103}, {203, 103}}},
        // Only point 152 begins in screen column 101: 151 begins at 100.7, 153 at 102.
        {960, 200, {{152, 51}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " by " << c.height);
        std::vector<PointInk> ink;
        scaled_picture_ink(surface, c.width, c.height, ink);
        std::vector<std::array<int, 2>> lit;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                if (ink[std::size_t(y) * std::size_t(c.width) + std::size_t(x)].lit())
                    lit.push_back({x, y});
            }
        }
        EXPECT_EQ(lit, c.lit);
    }
}
