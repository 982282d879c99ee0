// The braille and sixel pictures, and the viewers in a real terminal (tmux).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sixel/sixel.h>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "braille_picture.h"
#include "braille_render.h"
#include "graph_caption.h"
#include "label_layout.h"
#include "image_protocols.h"
#include "png_decoding.h"
#include "fuel_graph.h"
#include "screen_image.h"
#include "sixel_picture.h"
#include "picture_layout.h"
#include "test_support.h"
#include "tmux_session.h"

namespace {

// Checks pictures of the fuel graph by decoding what was produced and comparing it with the drawn
// screen. The sample table is the common root: it is written as a map file for the viewers and
// drawn as the expected screen, so changing its values changes both sides and the numbers in the
// expected titles. The first tests call the picture encoders directly. Later ones run a viewer in
// a tmux pane, wait for its output, act on it and check that the terminal was restored. The last
// ones play the terminal themselves, answering queries and deciding when output is read.
FuelTable sample_table()
{
    FuelTable table;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            table[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(0x18 + r * 0x14 + c * 6);
    return table;
}

std::string sample_map()
{
    // The heading comes before the nine hex rows, so a viewer has to get past a line of text to
    // find the table.
    std::string text = "Fuel map for the terminal tests\n";
    FuelTable table = sample_table();
    for (const auto& row : table)
        text += hex_row(static_cast<int>(row.size()), [&row](int c) { return row[static_cast<std::size_t>(c)]; }) + "\n";
    return text;
}

// The two-colour screen that captured pictures are compared with. It must be drawn with the same
// table, orientation and size as the viewer draws, or each dot comparison below loses its meaning.
GraphicsSurface sample_screen()
{
    GraphicsSurface surface;
    gfx_set_mode(surface, MODE_HIRES);
    draw_fuel_graph(surface, sample_table(), CurveOrientation::PerColumn, HIRES_WIDTH, HIRES_HEIGHT);
    return surface;
}

// Whether a decoded colour is the one point (x, y) of a picture of the screen
// shows; sixel colours are percentages, so a few steps off is the same colour.
bool shows_screen_colour(const unsigned char* rgb, const GraphicsSurface& screen, int x, int y, int width, int height)
{
    // Black is the starting answer. The 16-colour mode looks up the winning ink of the point,
    // while in other modes a lit point is white, palette entry 15, and an unlit one stays black.
    const unsigned char* want = STANDARD_PALETTE[0];
    if (screen.mode() == MODE_EGA_HIRES)
        want = STANDARD_PALETTE[scaled_pixel_ink(screen, x, y, width, height).colour];
    else if (scaled_pixel_lit(screen, x, y, width, height))
        want = STANDARD_PALETTE[15];
    // One percent of 255 is 2.55, so a colour rounded to whole percentages can come back a step or
    // two away; a difference of 3 per channel is still accepted, 4 is not.
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(rgb[i]) - int(want[i])) > 3)
            return false;
    return true;
}

// The same graph in the 16-colour mode, for viewers run with MAPTOOLS_COLOURS=16. Coordinates stay
// 640 by 200, so both screens scale to a picture in the same way.
GraphicsSurface sample_colour_screen()
{
    GraphicsSurface surface;
    gfx_set_mode(surface, MODE_EGA_HIRES);
    draw_fuel_graph(surface, sample_table(), CurveOrientation::PerColumn, HIRES_WIDTH, HIRES_HEIGHT);
    return surface;
}

// Decodes sixel data with libsixel and counts the pixels that differ from the
// screen pooled to the decoded size inside the black margin.
struct DecodedSixel {
    // When decoding fails the pixel loop does not run and mismatches stays 0, so a caller has to
    // look at decoded before it trusts the count.
    bool decoded = false;
    int width = 0;
    int height = 0;
    int mismatches = 0;
};

// data is taken by value because libsixel wants a pointer to bytes that are not const. The margins
// are checked to be pure black, without the tolerance given to the picture inside them.
DecodedSixel decode_sixel(std::string data, const GraphicsSurface& screen)
{
    DecodedSixel result;
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int colors = 0;
    result.decoded = sixel_decode_raw(reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()),
                                      &pixels, &result.width, &result.height, &palette, &colors, nullptr) == SIXEL_OK;
    // What remains inside the margins is the size the screen was scaled to. The comparison has to
    // use this inner size, because scaling by the full width would shift the point looked up more
    // and more towards the right.
    int inner_width = result.width - 2 * MARGIN_X, inner_height = result.height - 2 * MARGIN_Y;
    for (int y = 0; result.decoded && y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            // The decoder gives one palette index per pixel and three bytes, red, green and blue,
            // per palette entry.
            const unsigned char* rgb = palette + 3 * pixels[y * result.width + x];
            bool margin = x < MARGIN_X || y < MARGIN_Y || x >= MARGIN_X + inner_width || y >= MARGIN_Y + inner_height;
            if (margin)
                result.mismatches += rgb[0] != 0 || rgb[1] != 0 || rgb[2] != 0;
            else
                result.mismatches +=
                    !shows_screen_colour(rgb, screen, x - MARGIN_X, y - MARGIN_Y, inner_width, inner_height);
        }
    }
    free(pixels);
    free(palette);
    return result;
}

// The dots of every braille character on the screen, by dot position.
struct DotGrid {
    int width = 0;
    int height = 0;
    std::vector<bool> dots;

    // Points past the right or bottom edge read as unlit. The left and top edges are not checked,
    // so x and y must not be negative.
    bool at(int x, int y) const
    {
        return x < width && y < height && dots[static_cast<std::size_t>(y * width + x)];
    }
};

// Walks the captured text one character at a time, a character being one cell whatever its length
// in bytes, so that labels beside the picture keep the columns right. Cells that hold no braille
// leave their eight dots unlit.
DotGrid decode_braille(const std::string& screen, int columns, int rows)
{
    // Unicode numbers braille dots down the left column, then down the right, and added the bottom
    // row later, which is why that row has the bits 0x40 and 0x80.
    static const unsigned bit_of[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    DotGrid grid {columns * 2, rows * 4, std::vector<bool>(static_cast<std::size_t>(columns * 2 * rows * 4))};
    int row = 0, column = 0;
    for (std::size_t i = 0; i < screen.size() && row < rows;) {
        unsigned char c = static_cast<unsigned char>(screen[i]);
        if (c == '\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        unsigned code = c;
        // The first byte tells the length of a UTF-8 sequence. Braille takes three bytes: E2 A0 81
        // gives 0x2000 + 0x800 + 1 = 0x2801, which is the top left dot alone.
        int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length == 3)
            code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(screen[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(screen[i + 2]) & 0x3Fu);
        // Text right of the expected width is passed over; the row needs no check here since the
        // loop ends at the last one.
        if (code >= 0x2800 && code <= 0x28FF && column < columns) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 2; ++x)
                    if ((code - 0x2800) & bit_of[y][x])
                        grid.dots[static_cast<std::size_t>((row * 4 + y) * grid.width + column * 2 + x)] = true;
        }
        ++column;
        i += static_cast<std::size_t>(length);
    }
    return grid;
}

bool has_braille(const std::string& screen)
{
    return screen.find("\xE2\xA0") != std::string::npos || screen.find("\xE2\xA1") != std::string::npos ||
           screen.find("\xE2\xA3") != std::string::npos;
}

// The braille picture a terminal of that size shows of the sample table, with its labels around it.
LabelLayout sample_layout(int columns, int rows)
{
    // The caption's ends go into the layout because the labels take room from the picture, so a
    // picture planned without them could differ in size and place. Pixel sizes of 0 leave the plan
    // to rest on the cell counts.
    GraphCaption caption = graph_caption("fuelcols", "map.txt", CurveOrientation::PerColumn, sample_table());
    return layout_labels(TerminalPicture::Braille, {columns, rows, 0, 0}, DEFAULT_SIXEL_LIMIT, caption.ends, false);
}

// For braille the plan's width and height count dots, two per column and four per row, while its
// position counts cells.
BraillePicture shown_picture(int columns, int rows)
{
    PicturePlan plan = sample_layout(columns, rows).picture;
    return {int(plan.width), int(plan.height), plan.cells.column, plan.cells.row};
}

// Dots that differ from the picture a terminal of that size must show.
int picture_mismatches(const std::string& captured, int columns, int rows)
{
    BraillePicture picture = shown_picture(columns, rows);
    DotGrid grid = decode_braille(captured, columns, rows);
    BrailleDots dots = braille_dots(sample_screen(), picture);
    // The position is in cells and the grid in dots, so a picture starting at column 10 and row 1
    // has its first dot at (20, 4).
    int left = picture.left_column * 2, top = picture.top_row * 4;
    int wrong = 0;
    // The whole terminal is compared, not just the picture's area, so a stray dot left over from
    // an earlier drawing counts as wrong too.
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            bool inside = x >= left && x < left + picture.dots_wide && y >= top && y < top + picture.dots_high;
            bool want = inside && dots.at(x - left, y - top).lit();
            wrong += grid.at(x, y) != want;
        }
    }
    return wrong;
}

// Besides comparing with the expected dots, this checks the frame directly, so an expected picture
// that came out empty could not make the test pass.
void expect_picture(const std::string& captured, int columns, int rows)
{
    EXPECT_EQ(picture_mismatches(captured, columns, rows), 0) << "on a terminal of " << columns << " by " << rows;
    // The frame: its left edge top to bottom, its top and bottom edges.
    BraillePicture picture = shown_picture(columns, rows);
    DotGrid grid = decode_braille(captured, columns, rows);
    int left = picture.left_column * 2, top = picture.top_row * 4;
    for (int y = 0; y < picture.dots_high; ++y)
        EXPECT_TRUE(grid.at(left, top + y)) << "left edge, dot row " << y;
    // The edges are followed over 632/640 of the width: in a picture 160 dots wide that is dots 0
    // to 157, leaving out the last two.
    for (int x = 0; x < picture.dots_wide * 632 / 640; ++x) {
        EXPECT_TRUE(grid.at(left + x, top)) << "top edge, dot " << x;
        EXPECT_TRUE(grid.at(left + x, top + picture.dots_high - 1)) << "bottom edge, dot " << x;
    }
}

// Tests set these members with designated initialisers, which C++ accepts only in declaration
// order, so moving a member can break a call such as the one that sets program, map, columns and
// rows.
struct PaneOptions {
    std::vector<std::string> env = {}; // beside the pane's known environment
    // Shell commands run before the viewer, each ending in ";"; @DIR@ and
    // @MAP@ stand for the pane's scratch directory and the map file.
    std::string before = {};
    const char* program = FUELCOLS_PATH;
    std::string map = sample_map();
    int columns = 100;
    int rows = 40;
    bool interactive = false;     // typed into an interactive shell, for job control
};

// tmux answers at once, but a loaded machine may hold either side longer than
// the terminal display's usual wait.
std::vector<std::string> with_answer_wait(std::vector<std::string> env)
{
    // Placed first, ahead of the settings a test gives. A minute is far longer than a reply takes,
    // so a slow machine does not turn a late answer into no answer.
    env.insert(env.begin(), "MAPTOOLS_ANSWER_MS=60000");
    return env;
}

// A viewer started by bash in a tmux pane of its own, the terminal settings
// kept before and after it, and everything that reached the pane recorded.
class ViewerPane {
public:
    explicit ViewerPane(const PaneOptions& options = {})
        : options_(options), map_(dir_.file("map.txt", options.map)),
          tmux_(command(), options.columns, options.rows, {with_answer_wait(options.env), true})
    {
        // Recording is set up before the session starts, so that the first bytes, the queries
        // included, are in the file.
        tmux_.pipe_output_to(path("output"));
        tmux_.start();
        // An interactive shell starts without a script, so the steps that command() would
        // otherwise contain are typed here: save the settings, print the marker line, start the
        // viewer.
        if (options.interactive) {
            tmux_.send_keys("'stty -g > " + path("before") + "; printf \"before the picture\\n\"' Enter");
            tmux_.send_keys("'" + viewer() + "' Enter");
        }
    }

    const TmuxSession& tmux() const { return tmux_; }
    std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
    std::string output() const { return read_file(path("output")); }

    // Borrows the session's polling loop but ignores the screen it passes and reads the recorded
    // file anew at each try. Tests need this for bytes the screen cannot show, such as where a
    // sixel string starts and ends.
    bool wait_for_output(const std::function<bool(const std::string&)>& predicate) const
    {
        return tmux_.wait_for_screen([&](const std::string&) { return predicate(output()); });
    }

    bool wait_for_text(const std::string& text) const
    {
        return tmux_.wait_for_screen([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }

    // The viewer's process, once it has started.
    pid_t viewer_pid() const
    {
        // The shell creates the file before it writes the number, and an empty file would read as
        // process 0, so the wait is for content and not for existence.
        EXPECT_TRUE(tmux_.wait_for_screen([&](const std::string&) { return !read_file(path("pid")).empty(); }));
        return static_cast<pid_t>(std::atoi(read_file(path("pid")).c_str()));
    }

    // The viewer has ended with status; the terminal is as it was before it.
    void expect_restored(const std::string& status) const
    {
        if (options_.interactive)
            tmux_.send_keys("'echo status=$?; stty -g > " + path("after") + "' Enter");
        ASSERT_TRUE(wait_for_text("status=")) << tmux_.capture();
        // The settings are written after the status is printed, so once this file has content the
        // status line is out as well. In an interactive shell the wait for status= can be met by
        // the typed command itself, which makes this second wait the one that counts.
        ASSERT_TRUE(tmux_.wait_for_screen([&](const std::string&) { return !read_file(path("after")).empty(); }));
        std::string screen = tmux_.capture();
        // The marker was printed before the viewer ran. Seeing it again shows that the earlier
        // screen came back and was not drawn over.
        EXPECT_NE(screen.find("before the picture"), std::string::npos) << screen;
        EXPECT_NE(screen.find(status), std::string::npos) << screen;
        EXPECT_FALSE(has_braille(screen)) << screen;
        // Alternate screen off and cursor visible.
        EXPECT_EQ(tmux_.format("#{alternate_on} #{cursor_flag}"), "0 1");
        EXPECT_EQ(read_file(path("after")), read_file(path("before"))) << "terminal settings";
    }

private:
    // The viewer's own process writes its number, then becomes the viewer.
    std::string viewer() const
    {
        return "sh -c \"echo \\$\\$ > " + path("pid") + "; exec " + options_.program + " " + map_ + "\"";
    }

    std::string command() const
    {
        if (options_.interactive)
            return "bash --norc --noprofile -i";
        // bash traps INT rather than ignoring it, so the viewer keeps the default
        // action and bash lives on to report how the viewer ended. The pane is
        // kept alive afterwards: tmux shifts the screen of a dead pane.
        std::string before = options_.before;
        // Repeats until no placeholder is left, so a test may use one several times. It relies on
        // the paths themselves not containing @DIR@ or @MAP@.
        for (auto [name, value] : {std::pair{"@DIR@", dir_.path()}, std::pair{"@MAP@", map_}})
            for (std::size_t at = before.find(name); at != std::string::npos; at = before.find(name))
                before.replace(at, std::strlen(name), value);
        // The order matters: settings are saved before the test's own commands run, and the status
        // is printed straight after the viewer because a command in between would replace it. The
        // escaped dollar signs get through the outer double quotes to the shell that should expand
        // them.
        return "bash -c \"trap true INT; stty -g > " + path("before") + "; " + before +
               " printf 'before the picture\\n'; sh -c 'echo \\$\\$ > " + path("pid") + "; exec " +
               options_.program + " " + map_ + "'; echo status=\\$?; stty -g > " + path("after") + "; sleep 60\"";
    }

    // Declaration order is also construction order. The map file needs the directory, and
    // command(), called while tmux_ is built, reads the three members above it. Destruction runs
    // backwards, so the session goes before the directory it writes to.
    PaneOptions options_;
    ScratchDir dir_;
    std::string map_;
    TmuxSession tmux_;
};

}

TEST(BraillePicture, LargestFourToThreePictureThatFits)
{
    const TerminalSize sizes[] = {
        {80, 24, 0, 0}, {100, 40, 0, 0}, {200, 50, 0, 0}, {60, 24, 0, 0}, {40, 80, 0, 0}, {120, 40, 960, 800},
    };
    for (const TerminalSize& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.columns << " by " << size.rows);
        BraillePicture picture = braille_picture_size(size);
        // Without pixel sizes a cell counts as twice as high as wide. A dot, half a cell wide and
        // a quarter high, is then square, and the picture's shape is simply the ratio of its dots.
        double cell_width = size.x_pixels ? double(size.x_pixels) / size.columns : 1.0;
        double cell_height = size.y_pixels ? double(size.y_pixels) / size.rows : 2.0;
        // Rounded up, since a picture that uses part of a cell still occupies it: 121 dots take 61
        // columns, and 90 dots take 23 rows.
        int cells_wide = (picture.dots_wide + 1) / 2;
        int cells_high = (picture.dots_high + 3) / 4;
        EXPECT_LE(picture.left_column + cells_wide, size.columns);
        EXPECT_LE(cells_high, size.rows - 1) << "one row kept free";
        double shape = (picture.dots_wide * cell_width / 2) / (picture.dots_high * cell_height / 4);
        // The tolerance covers the rounding to whole dots, which at these sizes moves the ratio
        // slightly off 4:3.
        EXPECT_NEAR(shape, 4.0 / 3.0, 0.05);
        // One of the two directions has to be nearly used up: the width to within one column, or
        // the height to within one row of the limit that keeps a row free.
        EXPECT_TRUE(cells_wide >= size.columns - 1 || cells_high >= size.rows - 2) << "as large as it fits";
    }
}

TEST(BraillePicture, CellsAndThinLines)
{
    // An empty cell is a plain space and not the blank braille character. The others are U+2800
    // plus the dot bits in UTF-8, so 0x80 becomes U+2880, E2 A2 80.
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
    int lit = 0;
    // At 30 by 20 a point stands for about 21 by 10 screen pixels and is lit when one of them is.
    // Pixel (321, 77) falls in point (15, 7), as 321 * 30 / 640 = 15 and 77 * 20 / 200 = 7, and no
    // neighbour may claim it as well.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            lit += scaled_pixel_lit(surface, x, y, 30, 20);
    EXPECT_EQ(lit, 1);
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
    // thin_rows says that grid dots side by side in a row must be spread out, thin_columns the
    // same for dots above one another. The two are separate because a picture can crowd in one
    // direction and not in the other, as at 200 by 150.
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
                PointInk pooled = scaled_pixel_ink(screen, x, y, c.dots_wide, c.dots_high);
                const PointInk& ink = dots.at(x, y);
                // Curves and frame are never touched; the grid only loses dots.
                wrong += ink.curves != pooled.curves || ink.frame != pooled.frame || (ink.grid && !pooled.grid);
                if (!c.thin_rows && !c.thin_columns)
                    wrong += ink.lit() != scaled_pixel_lit(screen, x, y, c.dots_wide, c.dots_high);
                grid_dots += ink.grid;
                pooled_grid_dots += pooled.grid;
                // Looks one and two dots back, so where the grid is thinned at least two dots
                // without grid lie between neighbours. Looking back is enough, as each pair is met
                // at its later dot.
                for (int d = 1; d < 3 && ink.grid; ++d) {
                    if (c.thin_rows && x >= d && dots.at(x - d, y).grid)
                        ADD_FAILURE() << "grid dots (" << x - d << ", " << y << ") and (" << x << ", " << y << ")";
                    if (c.thin_columns && y >= d && dots.at(x, y - d).grid)
                        ADD_FAILURE() << "grid dots (" << x << ", " << y - d << ") and (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(grid_dots, 0) << "some grid is left";
        // Thinning has to remove something where it applies and nothing where it does not;
        // otherwise a version that thinned no grid, or thinned it everywhere, could slip through.
        if (c.thin_rows || c.thin_columns)
            EXPECT_LT(grid_dots, pooled_grid_dots);
        else
            EXPECT_EQ(grid_dots, pooled_grid_dots);
    }
}

namespace {

// Pooling at its plainest: every screen pixel under the point, one by one.
PointInk pooled_pixel_by_pixel(const GraphicsSurface& surface, int x, int y, int out_width, int out_height)
{
    auto span = [](int out, int out_size, int in_size) {
        // Point 1 of 30 across 640 pixels covers 21 up to but not including 42. When the picture
        // is larger than the screen both ends can fall on the same pixel, as for point 1 of 1283,
        // where both are 0; the maximum then keeps one pixel in the span.
        int first = out * in_size / out_size, end = (out + 1) * in_size / out_size;
        return std::array<int, 2> {first, std::max(end, first + 1)};
    };
    std::array<int, 2> columns = span(x, out_width, HIRES_WIDTH), rows = span(y, out_height, HIRES_HEIGHT);
    PointInk ink;
    std::array<int, 9> counts {};
    for (int sy = rows[0]; sy < rows[1]; ++sy) {
        for (int sx = columns[0]; sx < columns[1]; ++sx) {
            GraphPixel pixel = graph_pixel(surface, sx, sy);
            if (pixel.part == GraphPart::Curve) {
                // curves records which curves touch the point, one bit each, while counts holds
                // how many pixels each has there. The colour is settled from the counts once the
                // whole span has been seen.
                ink.curves = static_cast<std::uint16_t>(ink.curves | 1u << pixel.curve);
                ++counts[static_cast<std::size_t>(pixel.curve)];
            }
            ink.frame |= pixel.part == GraphPart::Frame;
            ink.grid |= pixel.part == GraphPart::Grid;
        }
    }
    ink.colour = winning_colour(surface, counts, ink.frame, ink.grid);
    return ink;
}

bool same_ink(const PointInk& a, const PointInk& b)
{
    return a.curves == b.curves && a.frame == b.frame && a.grid == b.grid && a.colour == b.colour;
}

}

// The whole picture pooled at once, and a point pooled alone, must give what
// pooling pixel by pixel gives: on random screens of each graphics mode,
// shrunk (where the grid is thinned too), kept and enlarged, and in text mode.
TEST(BraillePicture, PictureAtOnceMatchesPooledPixelByPixel)
{
    // The fixed seed makes each run draw the same screens, so a failure can be repeated.
    std::mt19937 random(12);
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    const int modes[] = {MODE_HIRES, MODE_EGA_HIRES, MODE_EGA_LOW, MODE_TEXT};
    // Includes the screen's own 640 by 200 and one pixel to either side of it, where the pooling
    // changes from shrinking through copying to enlarging, and where a rounding mistake would show
    // first.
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
                // Colours run from -2 to 17, past both ends of the 16. Further down, ends of lines
                // range from -30 to 669 across and -20 to 219 down, so some are clipped at each
                // edge.
                gfx_set_color(surface, below(20) - 2);
                gfx_set_line_style(surface, below(3) == 0 ? static_cast<std::uint16_t>(random()) : SOLID_LINE);
                gfx_move_to(surface, below(700) - 30, below(240) - 20);
                gfx_line_to(surface, below(700) - 30, below(240) - 20);
            }
            for (const auto& size : sizes) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << ", screen " << screen << ", " << size[0]
                                                  << " by " << size[1]);
                // Starts with the wrong length and with every kind of ink set, so that a routine
                // which only added to its output would be caught.
                std::vector<PointInk> ink(3, PointInk {1, true, true, 1}); // what was there must go
                scaled_picture_ink(surface, size[0], size[1], ink);
                ASSERT_EQ(ink.size(), std::size_t(size[0]) * std::size_t(size[1]));
                int wrong = 0;
                for (int y = 0; y < size[1]; ++y) {
                    for (int x = 0; x < size[0]; ++x) {
                        PointInk want = pooled_pixel_by_pixel(surface, x, y, size[0], size[1]);
                        const PointInk& got = ink[std::size_t(y) * std::size_t(size[0]) + std::size_t(x)];
                        // Both ways of pooling are held against the same reference, the whole
                        // picture at once and this single point.
                        bool same = same_ink(got, want) && same_ink(scaled_pixel_ink(surface, x, y, size[0], size[1]), want);
                        // The counter rises with each wrong point but only the first three are
                        // reported, so a broken size does not flood the log.
                        if (!same && wrong++ < 3)
                            ADD_FAILURE() << "point (" << x << ", " << y << ")";
                    }
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

TEST(BraillePicture, CellTakesTheColourOfItsCurve)
{
    GraphicsSurface sixteen;
    gfx_set_mode(sixteen, MODE_EGA_HIRES);
    GraphicsSurface two;
    gfx_set_mode(two, MODE_HIRES);
    // Curve n is drawn in colour n + 1, which is why curve 0 is expected as 1 and curve 8 as 9.
    // Grid alone gives 7 and frame alone 15.
    auto curve = [](int n) { return PointInk {static_cast<std::uint16_t>(1u << n), false, false, 0}; };
    const PointInk frame {0, true, false, 0}, grid {0, false, true, 0}, both {0x0005, false, true, 0}, none {};
    struct CellCase {
        const char* name;
        std::vector<PointInk> dots; // the cell's 8 dots, row by row
        int colour;
    };
    // In the case of a dot with two curves, the value 0x0005 means curves 0 and 2. With the next
    // dot curve 0 has two dots against one, so colour 1 wins. At a tie of one dot each, curves 2
    // and 6 give 7, the later one.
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
        // With two colours there is nothing to choose: a cell with any ink is 1, an empty one 0.
        EXPECT_EQ(braille_cell_colour(two, dots, 0, 0), c.colour != 0 ? 1 : 0);
    }
}

namespace {

// The colour (SGR number, 0 for none) of every non-blank braille cell in
// terminal output, by cell position.
std::vector<std::vector<int>> cell_colours(const std::string& out, int columns, int rows)
{
    std::vector<std::vector<int>> colours(static_cast<std::size_t>(rows), std::vector<int>(static_cast<std::size_t>(columns), -1));
    int row = 0, column = 0, sgr = 0;
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] == '\x1b') {
            std::size_t end = out.find_first_of("Hm", i);
            std::string params = out.substr(i + 2, end - i - 2);
            // Cursor positions count from 1 and the table from 0, so ESC [ 3 ; 5 H leads to row 2,
            // column 4.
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
    for (std::size_t c = 0; c < 9; ++c)
        for (std::size_t r = 0; r < 9; ++r)
            table[r][c] = static_cast<std::int16_t>(8 + 28 * c);
    // EGA numbers blue 1 and red 4, ANSI the other way round, so curve 0 in colour 1 is 34 and
    // curve 3 in colour 4 is 31. Colours from 8 up use the bright codes that start at 90.
    const int ansi[] = {34, 32, 36, 31, 35, 33, 37, 90, 94};
    for (int mode : {MODE_EGA_HIRES, MODE_HIRES}) {
        SCOPED_TRACE(mode);
        GraphicsSurface screen;
        gfx_set_mode(screen, mode);
        draw_fuel_graph(screen, table, CurveOrientation::PerColumn, HIRES_WIDTH, HIRES_HEIGHT);
        BraillePicture picture = picture_of(160, 120);
        std::string out = render_braille(screen, picture);
        if (mode == MODE_HIRES) {
            EXPECT_EQ(out.find('m'), std::string::npos) << "no colour on the two-colour screen";
            continue;
        }
        std::vector<std::vector<int>> colours = cell_colours(out, 80, 30);
        for (int n = 0; n < 9; ++n) {
            int dot_row = 0;
            // Searches down the middle column for the first dot of curve n; as the curves are
            // level, its row holds for the whole width. Stopping at 119 keeps the search inside
            // the picture if a curve is absent.
            while (dot_row < 119 && !(scaled_pixel_ink(screen, 80, dot_row, 160, 120).curves >> n & 1))
                ++dot_row;
            int row = dot_row / 4;
            // The outermost cells are left out, as the frame runs there beside the curve.
            for (int cell = 1; cell < 78; ++cell)
                EXPECT_EQ(colours[static_cast<std::size_t>(row)][static_cast<std::size_t>(cell)], ansi[n])
                    << "curve " << n << ", cell " << cell;
        }
        // The frame's left edge is white where no curve passes.
        EXPECT_EQ(colours[0][0], 97);
        EXPECT_EQ(out.rfind(SCREEN_BACKGROUND, 0), 0u) << "on the screen's black";
        // Ends with a reset, so the black background does not carry over into whatever is written
        // next.
        EXPECT_EQ(out.substr(out.size() - 3), "\x1b[m");
    }
}

TEST(SixelPicture, DecodesToTheScreenAtFourToThree)
{
    // Both screens go through the same sizes: one at the screen's width before margins, one half
    // of it, and one enlarged, where a screen row has to fill several picture rows.
    const GraphicsSurface screens[] = {sample_screen(), sample_colour_screen()};
    for (const GraphicsSurface& screen : screens) {
        for (auto [width, height] : {std::pair{640, 480}, std::pair{320, 240}, std::pair{1000, 750}}) {
            SCOPED_TRACE(::testing::Message() << width << " by " << height << ", mode " << screen.mode());
            std::string data = encode_sixel(screen, width, height);
            ASSERT_FALSE(data.empty());
            DecodedSixel decoded = decode_sixel(data, screen);
            ASSERT_TRUE(decoded.decoded);
            ASSERT_EQ(decoded.width, width);
            ASSERT_EQ(decoded.height, height);
            EXPECT_EQ(decoded.mismatches, 0);
            if (width >= 640) {
                // Enlarged, every screen row stands on 2 or more picture rows, nearest first.
                EXPECT_EQ(source_row(height - 1, height, 200), 199);
            }
        }
    }
}

TEST(SixelPicture, ColourScreenAtFullWidthShowsEachPixelsColour)
{
    GraphicsSurface screen = sample_colour_screen();
    // Adding the margins makes the inner picture exactly 640 by 480. Screen columns then map one
    // to one and rows are merely repeated, so pixels can be compared with the screen directly,
    // without the pooling functions used elsewhere.
    std::string data = encode_sixel(screen, 640 + 2 * MARGIN_X, 480 + 2 * MARGIN_Y);
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0, height = 0, colors = 0;
    ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()), &pixels,
                               &width, &height, &palette, &colors, nullptr),
              SIXEL_OK);
    ASSERT_EQ(width, 640 + 2 * MARGIN_X);
    ASSERT_EQ(height, 480 + 2 * MARGIN_Y);
    int wrong = 0;
    std::array<int, 16> seen {};
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const unsigned char* rgb = palette + 3 * pixels[(y + MARGIN_Y) * width + x + MARGIN_X];
            // Picture row y shows screen row y * 200 / 480, so rows 0 to 2 show row 0, row 3 shows
            // row 1, and row 479 shows row 199.
            const unsigned char* want = STANDARD_PALETTE[screen.pixel(x, y * 200 / 480)];
            for (int i = 0; i < 3; ++i)
                wrong += std::abs(int(rgb[i]) - int(want[i])) > 3;
            ++seen[screen.pixel(x, y * 200 / 480)];
        }
    }
    free(pixels);
    free(palette);
    EXPECT_EQ(wrong, 0);
    // The nine curves use colours 1 to 9 and the frame 15. Finding each of them rules out a pass
    // on an empty screen.
    for (int colour : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15})
        EXPECT_GT(seen[static_cast<std::size_t>(colour)], 0) << "colour " << colour << " is on the screen";
}

namespace {

std::string from_base64(const std::string& text)
{
    std::string out;
    unsigned group = 0;
    int bits = 0;
    for (char c : text) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(alphabet, c);
        if (c == '=' || !at)
            break;
        // Each character adds six bits and a byte is taken as soon as eight are there. For "TW"
        // the group is 19 * 64 + 22 = 1238 with 12 bits; shifted right by 4 that gives 77, the
        // letter M, and 4 bits wait for the next character.
        group = (group << 6) | static_cast<unsigned>(at - alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return out;
}

}

namespace {

// Pixels of a terminal picture's PNG that differ from the screen at 640 by
// 480 inside the black margin; -1 when it is no PNG of that size.
int framed_png_mismatches(const std::string& png, const GraphicsSurface& screen)
{
    DecodedPng decoded = decode_png(png, screen, MARGIN_X, MARGIN_Y);
    bool framed = decoded.width == 640 + 2 * MARGIN_X && decoded.height == 480 + 2 * MARGIN_Y;
    // A value below zero lets one comparison with 0 catch a file that cannot be decoded, a wrong
    // size and wrong pixels alike.
    return decoded.decoded && framed ? decoded.mismatches : -1;
}

}

TEST(ImageProtocols, PngOfTheScreenInKittyChunksAndInlineForIterm2)
{
    GraphicsSurface screen = sample_screen();
    std::string base64 = base64_png(screen);
    ASSERT_FALSE(base64.empty());
    EXPECT_EQ(base64.size() % 4, 0u);
    EXPECT_EQ(framed_png_mismatches(from_base64(base64), screen), 0);

    // Kitty: escape sequences of at most 4096 payload bytes, m=1 on all but the last.
    std::string kitty = kitty_image(base64, 80, 30);
    // f=100 announces PNG data, a=T sends and shows it at once, and c and r give the area in
    // cells. q=2 keeps the terminal from replying, since a reply would arrive as if it had been
    // typed.
    ASSERT_EQ(kitty.rfind("\x1b_Gf=100,a=T,q=2,c=80,r=30,m=", 0), 0u);
    std::string payload;
    std::size_t at = 0;
    int chunks = 0;
    while (at < kitty.size()) {
        std::size_t semicolon = kitty.find(';', at);
        std::size_t end = kitty.find("\x1b\\", semicolon);
        ASSERT_NE(end, std::string::npos);
        std::string control = kitty.substr(at, semicolon - at);
        std::string chunk = kitty.substr(semicolon + 1, end - semicolon - 1);
        EXPECT_LE(chunk.size(), 4096u);
        at = end + 2;
        // m=1 tells the terminal that more follows; without m=0 on the last chunk it would go on
        // waiting for the rest of the image.
        EXPECT_EQ(control.substr(control.size() - 3), at == kitty.size() ? "m=0" : "m=1");
        payload += chunk;
        ++chunks;
    }
    EXPECT_EQ(payload, base64);
    // Division rounded up: 4096 characters make one chunk, 4097 make two.
    EXPECT_EQ(chunks, static_cast<int>((base64.size() + 4095) / 4096));

    // With preserveAspectRatio=0 the image is stretched to exactly the cells given, so the plan
    // decides its shape and not the terminal. The bell character ends the sequence.
    EXPECT_EQ(iterm2_image(base64, 80, 30),
              "\x1b]1337;File=inline=1;width=80;height=30;preserveAspectRatio=0:" + base64 + "\a");
}

namespace {

// The bytes between the first start and the next end that follows it.
std::string between(const std::string& text, const std::string& start, const std::string& end, std::size_t from = 0)
{
    from = text.find(start, from);
    if (from == std::string::npos)
        return {};
    std::size_t to = text.find(end, from + start.size());
    return to == std::string::npos ? std::string() : text.substr(from, to + end.size() - from);
}

// The kitty protocol's payload in terminal output: the PNG it carried.
std::string kitty_png(const std::string& output)
{
    std::string payload;
    for (std::size_t at = output.find("\x1b_G"); at != std::string::npos; at = output.find("\x1b_G", at + 1)) {
        std::size_t semicolon = output.find(';', at);
        std::size_t end = output.find("\x1b\\", at);
        // A semicolon beyond the end belongs to some later sequence, so this one has no payload.
        // Delete commands are left out. The chunks are joined in order, which gives a valid PNG
        // when the output holds one picture.
        if (semicolon < end && output.compare(at, 6, "\x1b_Ga=d") != 0)
            payload += output.substr(semicolon + 1, end - semicolon - 1);
    }
    return from_base64(payload);
}

// Mode 1049 switches to the alternate screen and saves the cursor; switching it off brings back
// the former screen. Tests use the pair to split the recorded output into what came before, during
// and after the picture.
constexpr char ENTER_SCREEN[] = "\x1b[?1049h";
constexpr char LEAVE_SCREEN[] = "\x1b[?1049l";
const std::string HINT = "The graph cannot be shown here: MAPTOOLS_DISPLAY=png:FILE writes it to a file";

// Whether the output holds a whole sixel or kitty picture after the enter sequence.
bool picture_complete(const std::string& output)
{
    // Starts looking at the enter sequence, so that queries sent earlier cannot pass for a
    // picture. A sixel is whole at its string terminator, a kitty image at the chunk marked m=0.
    std::size_t entered = output.find(ENTER_SCREEN);
    return entered != std::string::npos && (!between(output, "\x1bP", "\x1b\\", entered).empty() ||
                                            output.find("m=0;", entered) != std::string::npos);
}

// Runs fuelcols with a forced picture form and records what reached the terminal.
std::string recorded_picture(const char* setting, const char* colours = "2")
{
    // The form is forced, so it does not depend on what tmux says it can draw, and the colours are
    // set so that the caller knows which screen to compare with.
    ViewerPane pane({.env = {std::string("MAPTOOLS_DISPLAY=") + setting, std::string("MAPTOOLS_COLOURS=") + colours}});
    EXPECT_TRUE(pane.wait_for_output(picture_complete)) << pane.output().size() << " bytes";
    // Enter goes out after the picture is whole, so the viewer is not asked to leave halfway
    // through it. The output is read once the terminal is restored and therefore holds the leaving
    // sequences as well.
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");
    return pane.output();
}

}

TEST(TerminalViewer, ShowsThePictureAndRestoresTheTerminalOnEnter)
{
    ViewerPane pane;
    ASSERT_TRUE(pane.tmux().wait_for_screen(has_braille)) << pane.tmux().capture();
    expect_picture(pane.tmux().capture(), 100, 40);
    // Alternate screen on and cursor hidden while the picture is up.
    EXPECT_EQ(pane.tmux().format("#{alternate_on} #{cursor_flag}"), "1 0");

    // Typed keys do not echo; Enter comes after them in the same input.
    pane.tmux().send_keys("abc Enter");
    pane.expect_restored("status=0");
    EXPECT_EQ(pane.output().find("abc"), std::string::npos) << "typing does not echo over the picture";
}

namespace {

std::vector<std::string> screen_lines(const std::string& screen)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = screen.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(screen.substr(from, end - from));
    // What follows the last line break is a line too, so a capture without a closing line break
    // keeps its bottom row.
    lines.push_back(screen.substr(from));
    return lines;
}

std::string without_trailing_blanks(std::string line)
{
    // For a line of blanks the search finds nothing and returns npos; adding 1 wraps to 0, and the
    // whole line is erased.
    return line.erase(line.find_last_not_of(' ') + 1);
}

}

TEST(TerminalViewer, LabelsSayWhatThePictureShows)
{
    struct Program {
        const char* path;
        const char* title;
        const char* name;
    };
    // The range comes from the sample table: 0x18 is its smallest value and 24 + 8 * 20 + 8 * 6 =
    // 232, or E8, its largest. Both titles are 98 characters long and so just fit the 100 columns
    // used here.
    const Program programs[] = {
        {FUELCOLS_PATH, "fuelcols map.txt: one curve per column, x = row 0 to 8; values 18 to E8; 0 at or below 00, 0 at FF",
         "col "},
        {FUELROWS_PATH, "fuelrows map.txt: one curve per row, x = column 0 to 8; values 18 to E8; 0 at or below 00, 0 at FF",
         "row "},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(program.path);
        ScratchDir dir;
        dir.file("map.txt", sample_map());
        // Named relative to the working directory, as a user types it.
        TmuxSession tmux("cd " + dir.path() + " && exec " + program.path + " map.txt", 100, 30);
        ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return s.find("Enter: back") != std::string::npos; }))
            << tmux.capture();
        std::string screen = tmux.capture();
        std::vector<std::string> lines = screen_lines(screen);
        ASSERT_GE(lines.size(), 30u) << screen;
        EXPECT_EQ(without_trailing_blanks(lines[0]), program.title);
        EXPECT_EQ(without_trailing_blanks(lines[29]), "Enter: back");

        CurveOrientation orientation = program.name[0] == 'c' ? CurveOrientation::PerColumn : CurveOrientation::PerRow;
        // The names are left empty because just the caption's ends are used, to find where the
        // labels should stand.
        GraphCaption caption = graph_caption("", "", orientation, sample_table());
        LabelLayout layout = layout_labels(TerminalPicture::Braille, {100, 30, 0, 0}, DEFAULT_SIXEL_LIMIT,
                                           caption.ends, false);
        ASSERT_TRUE(layout.labelled);
        const char* scale[] = {"00", "40", "80", "C0", "FF"};
        for (std::size_t i = 0; i < 5; ++i) {
            const LabelSpot& spot = layout.scale[i];
            // Compares from the start of the row: blanks up to the label, the two digits and a
            // blank after them, so a label one column off fails.
            EXPECT_EQ(lines[std::size_t(spot.row)].substr(0, std::size_t(spot.column) + 3),
                      std::string(std::size_t(spot.column), ' ') + scale[i] + " ")
                << "row " << spot.row;
        }
        std::string index = lines[std::size_t(layout.index[0].row)];
        for (std::size_t j = 0; j < 9; ++j)
            EXPECT_EQ(index.substr(std::size_t(layout.index[j].column), 1), std::to_string(j));
        // Each name at the end of its row, right of the picture.
        for (std::size_t n = 0; n < 9; ++n) {
            std::string line = without_trailing_blanks(lines[std::size_t(layout.legend[n].row)]);
            std::string name = program.name + std::to_string(n);
            ASSERT_GE(line.size(), name.size());
            // The blank before the name is part of the comparison, so a name that touches the
            // picture is noticed.
            EXPECT_EQ(line.substr(line.size() - name.size() - 1), " " + name) << "row " << layout.legend[n].row;
        }
        // The expected picture is drawn with one curve per column, so the viewer for rows cannot
        // be compared with it.
        if (orientation == CurveOrientation::PerColumn) {
            EXPECT_EQ(picture_mismatches(screen, 100, 30), 0) << "labels never cover the picture";
        }
        tmux.send_keys("Enter");
    }
}

TEST(TerminalViewer, AnEightyColumnTerminalStillSaysTheTableLiesOnTheFrame)
{
    ScratchDir dir;
    std::string zeros;
    for (int r = 0; r < 9; ++r)
        zeros += "00 00 00 00 00 00 00 00 00\n";
    dir.file("zero.txt", zeros);
    TmuxSession tmux("cd " + dir.path() + " && exec " + FUELCOLS_PATH + " zero.txt", 80, 24);
    ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return s.find("Enter: back") != std::string::npos; }))
        << tmux.capture();
    std::vector<std::string> lines = screen_lines(tmux.capture());
    ASSERT_GE(lines.size(), 24u);
    // The title shown takes 72 of the 80 columns. With the counts added, as on a wider terminal,
    // it would need 100, so they move to the bottom row. All 81 cells of the table are 00, hence
    // 81 at or below it.
    EXPECT_EQ(without_trailing_blanks(lines[0]), "fuelcols zero.txt: one curve per column, x = row 0 to 8; values 00 to 00");
    EXPECT_EQ(without_trailing_blanks(lines[23]), "Enter: back  81 at or below 00, 0 at FF");
    tmux.send_keys("Enter");
}

TEST(TerminalViewer, EnterTypedBeforeThePictureEndsTheWait)
{
    // The terminal answers its queries after the Enter is already waiting.
    ViewerPane pane({.before = "printf 'type now\\n'; until [ -e @DIR@/typed ]; do sleep 0.01; done;"});
    ASSERT_TRUE(pane.wait_for_text("type now"));
    pane.tmux().send_keys("Enter");
    std::fclose(std::fopen(pane.path("typed").c_str(), "w"));
    // No key after the viewer started.
    pane.expect_restored("status=0");
}

TEST(TerminalViewer, EndingSignalsRestoreTheTerminalLikeCtrlC)
{
    // by_key tells a signal raised by the terminal, which goes to the whole foreground group
    // including bash, from one sent to the viewer alone.
    struct EndCase {
        const char* name;
        int sig;
        bool by_key;
    };
    const EndCase cases[] = {{"Ctrl-C", SIGINT, true}, {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}};
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPane pane({.columns = 80, .rows = 30});
        ASSERT_TRUE(pane.tmux().wait_for_screen(has_braille)) << pane.tmux().capture();
        if (c.by_key)
            pane.tmux().send_keys("C-c");
        else
            kill(pane.viewer_pid(), c.sig);
        // A shell reports a process ended by a signal as 128 plus its number: 130 for Ctrl-C, 143
        // for SIGTERM, 129 for SIGHUP. A viewer that cleaned up and then left with status 0 would
        // fail here.
        pane.expect_restored("status=" + std::to_string(128 + c.sig));
    }
}

TEST(TerminalViewer, HangUpIgnoredAtStartStaysIgnored)
{
    // An empty trap makes bash ignore the signal, and an ignored signal stays ignored through
    // exec, as under nohup. The viewer must not install a handler over that: after the hang-up it
    // still waits for Enter and ends with 0.
    ViewerPane pane({.before = "trap '' HUP;"});
    ASSERT_TRUE(pane.tmux().wait_for_screen(has_braille)) << pane.tmux().capture();
    kill(pane.viewer_pid(), SIGHUP);
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");
}

// Outside UTF-8 an 8-bit terminal takes 0x80 to 0x9F as controls: the file
// name's U+011B (C4 9B, 9B being CSI there) reaches it with 9B as '?'.
TEST(TerminalViewer, TitleOutsideUtf8SendsNoEightBitControl)
{
    ScratchDir dir;
    std::string map = dir.file("kennfeld-\xC4\x9B.txt", sample_map());
    // Braille is forced, because in the C locale the viewer would otherwise print the hint and
    // send no title to examine.
    TmuxSession tmux(std::string(FUELCOLS_PATH) + " '" + map + "'; sleep 60", 100, 30,
                     {{"LC_ALL=C", "MAPTOOLS_DISPLAY=terminal:braille"}, true});
    std::string output = dir.path() + "/output";
    tmux.pipe_output_to(output);
    tmux.start();
    // Waits on the recorded bytes and not on the screen, since the bytes as sent are what this
    // test is about.
    ASSERT_TRUE(tmux.wait_for_screen([&](const std::string&) { return read_file(output).find("Enter: back") != std::string::npos; }))
        << tmux.capture();
    std::string sent = read_file(output);
    EXPECT_NE(sent.find("kennfeld-\xC4?.txt"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("kennfeld-\xC4\x9B"), std::string::npos);
    tmux.send_keys("Enter");
}

TEST(TerminalViewer, TerminalsThatCannotDrawGetOneHintLine)
{
    struct HintCase {
        const char* name;
        std::vector<std::string> env;
        bool queries; // the terminal is still asked what it draws
    };
    // The first three are refused by TERM alone, so nothing is asked. In the C locale braille is
    // ruled out but sixel is not, so the terminal is still queried before the hint appears.
    const HintCase cases[] = {
        {"TERM=dumb", {"TERM=dumb"}, false},
        {"TERM=linux", {"TERM=linux"}, false},
        {"TERM unset", {"TERM="}, false},
        {"LC_ALL=C", {"LC_ALL=C"}, true},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPane pane({.env = c.env});
        ASSERT_TRUE(pane.wait_for_text(HINT)) << pane.tmux().capture();
        // The hint belongs on the normal screen, where it remains readable after the viewer has
        // gone.
        EXPECT_EQ(pane.tmux().format("#{alternate_on}"), "0");
        pane.tmux().send_keys("Enter");
        pane.expect_restored("status=0");
        std::string output = pane.output();
        std::size_t hint = output.find(HINT);
        ASSERT_NE(hint, std::string::npos);
        EXPECT_EQ(output.find(HINT, hint + 1), std::string::npos) << "one hint";
        EXPECT_EQ(output.find(ENTER_SCREEN), std::string::npos);
        EXPECT_FALSE(has_braille(output));
        // Only the queries, which show nothing, go out where they are allowed.
        std::string escapes = output.substr(0, hint);
        EXPECT_EQ(escapes.find('\x1b') != std::string::npos, c.queries) << "escape sequences before the hint";
        EXPECT_EQ(output.find('\x1b', hint), std::string::npos) << "nothing after the hint";
    }
}

TEST(TerminalViewer, RedrawsAtTheNewSizeAfterAResize)
{
    ViewerPane pane;
    ASSERT_TRUE(pane.tmux().wait_for_screen(has_braille)) << pane.tmux().capture();
    pane.tmux().resize(60, 24);
    // The redraw takes a moment, so this polls until the dots match the new size. Leftovers of the
    // larger picture would count as mismatches and keep it waiting.
    ASSERT_TRUE(pane.tmux().wait_for_screen([](const std::string& screen) { return picture_mismatches(screen, 60, 24) == 0; }))
        << pane.tmux().capture();
    expect_picture(pane.tmux().capture(), 60, 24);
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");
}

TEST(TerminalViewer, SuspendRestoresAndContinueShowsThePictureAgain)
{
    PaneOptions options;
    options.columns = 90;
    options.rows = 30;
    // Stopping and fg need job control, which bash has when it is interactive; its own "Stopped"
    // line shows that the viewer really gave up the terminal.
    options.interactive = true;
    ViewerPane pane(options);
    ASSERT_TRUE(pane.tmux().wait_for_screen(has_braille)) << pane.tmux().capture();

    pane.tmux().send_keys("C-z");
    ASSERT_TRUE(pane.wait_for_text("Stopped")) << pane.tmux().capture();
    EXPECT_FALSE(has_braille(pane.tmux().capture()));
    EXPECT_EQ(pane.tmux().format("#{alternate_on} #{cursor_flag}"), "0 1");

    pane.tmux().send_keys("fg Enter");
    ASSERT_TRUE(pane.tmux().wait_for_screen([](const std::string& s) { return picture_mismatches(s, 90, 30) == 0; }))
        << pane.tmux().capture();
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");
}

TEST(TerminalViewer, SuspendDuringASixelPictureClosesItAndContinueDrawsItWhole)
{
    PaneOptions options;
    options.env = {"MAPTOOLS_DISPLAY=terminal:sixel"};
    options.columns = 250;
    options.rows = 80;
    options.interactive = true;
    ViewerPane pane(options);
    // Stop as soon as the picture has begun.
    ASSERT_TRUE(pane.wait_for_output([](const std::string& out) { return out.find("\x1bP") != std::string::npos; }));
    pane.tmux().send_keys("C-z");
    ASSERT_TRUE(pane.wait_for_text("Stopped")) << pane.tmux().capture();
    EXPECT_EQ(pane.tmux().format("#{alternate_on} #{cursor_flag}"), "0 1");
    pane.tmux().send_keys("fg Enter");
    ASSERT_TRUE(pane.wait_for_output([](const std::string& out) {
        // Until the viewer has left, the inner search returns npos and a search from there finds
        // nothing, so the condition cannot be met by the first picture.
        std::size_t again = out.find(ENTER_SCREEN, out.find(LEAVE_SCREEN));
        return again != std::string::npos && !between(out, "\x1bP", "\x1b\\", again).empty();
    }));
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");

    std::string out = pane.output();
    std::size_t left = out.find(LEAVE_SCREEN);
    std::size_t again = out.find(ENTER_SCREEN, left);
    ASSERT_NE(again, std::string::npos);
    // Before the screen was given back, the picture begun was closed.
    std::string first = out.substr(0, left);
    std::size_t begun = first.find("\x1bP");
    ASSERT_NE(begun, std::string::npos);
    EXPECT_NE(first.find("\x1b\\", begun), std::string::npos) << "the string terminator came before leaving";
    // Nothing of it reached the shell's screen.
    std::string stopped = out.substr(left, again - left);
    EXPECT_EQ(stopped.find("\x1bP"), std::string::npos);
    EXPECT_EQ(stopped.find("\"1;1;"), std::string::npos);
    EXPECT_LT(stopped.size(), 1000u) << "only the shell's lines";
    // After fg, one picture, whole.
    std::string after = out.substr(again);
    std::string sixel = between(after, "\x1bP", "\x1b\\");
    EXPECT_EQ(after.find("\x1bP", after.find("\x1bP") + 1), std::string::npos) << "one picture";
    DecodedSixel decoded = decode_sixel(sixel, sample_screen());
    ASSERT_TRUE(decoded.decoded);
    EXPECT_EQ(decoded.width, 1000);
    EXPECT_EQ(decoded.height, 750);
    EXPECT_EQ(decoded.mismatches, 0);
}

TEST(TerminalViewer, ViewerThatCannotAllocateStillRestoresTheTerminal)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit here allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Clang is asked through __has_feature, in an #if of its own, because a preprocessor that
    // lacks it could not parse the call in a combined condition.
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit here allows";
#endif
#endif
    // Address-space limits from too small to start through enough to draw: somewhere
    // between, the picture's allocation fails while the picture screen is up.
    PaneOptions options;
    options.env = {"MAPTOOLS_DISPLAY=terminal:sixel"};
    // Tries 121 limits from 4000 to 16000 KiB. Each run sits in parentheses, so its limit ends
    // with that subshell, and reads /dev/null, so it does not wait for a key. The exit statuses
    // are gathered in s and printed on one line.
    options.before = "s=; for v in \\$(seq 4000 100 16000); do (ulimit -v \\$v; exec " + std::string(FUELCOLS_PATH) +
                     " @MAP@ < /dev/null 2>/dev/null); s=\\\"\\$s \\$?\\\"; done; echo statuses=\\$s;";
    ViewerPane pane(options);
    // The last viewer, after the runs, waits for Enter.
    ASSERT_TRUE(pane.wait_for_output([](const std::string& out) { return out.find("before the picture") != std::string::npos; }));
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");
    std::string out = pane.output();
    std::string statuses = out.substr(out.find("statuses="));
    statuses = statuses.substr(0, statuses.find('\n'));
    // 134 is 128 + 6, the status of a process ended by SIGABRT. The test needs at least one such
    // run, or it would say nothing about failed allocations.
    EXPECT_NE(statuses.find(" 134"), std::string::npos) << "some run ended by a failed allocation: " << statuses;
    int entered = 0, left = 0;
    for (std::size_t at = out.find(ENTER_SCREEN); at != std::string::npos; at = out.find(ENTER_SCREEN, at + 1))
        ++entered;
    for (std::size_t at = out.find(LEAVE_SCREEN); at != std::string::npos; at = out.find(LEAVE_SCREEN, at + 1))
        ++left;
    // The last viewer, run without a limit, enters once by itself, so more than one shows that a
    // limited run got as far as the picture screen too.
    EXPECT_GT(entered, 1);
    EXPECT_EQ(left, entered) << "every run that took the screen gave it back";
}

TEST(TerminalViewer, FailuresWriteNothingButTheMessage)
{
    // A map without any rows must be refused before the queries go out. Recorded output free of
    // escape characters shows that neither a query nor a screen change was sent.
    ViewerPane pane({.program = FUELROWS_PATH, .map = "only a heading\n", .columns = 80, .rows = 24});
    pane.expect_restored("status=2");
    EXPECT_NE(pane.tmux().capture().find("Could not locate all fuel data in input file: No such file or directory"),
              std::string::npos);
    EXPECT_EQ(pane.output().find('\x1b'), std::string::npos) << "no escape sequence reached the terminal";
}

TEST(TerminalViewer, ForcedSixelReachesTheTerminalWhole)
{
    std::string output = recorded_picture("terminal:sixel");
    std::string sixel = between(output, "\x1bP", "\x1b\\");
    ASSERT_FALSE(sixel.empty());
    DecodedSixel decoded = decode_sixel(sixel, sample_screen());
    ASSERT_TRUE(decoded.decoded);
    // The size follows the cell size tmux reports; the shape is the monitor's.
    EXPECT_GE(decoded.height, 200);
    // The decoded size includes the margins, and the 4:3 shape holds for that whole size.
    EXPECT_EQ(decoded.width, decoded.height * 4 / 3);
    EXPECT_EQ(decoded.mismatches, 0);
    EXPECT_NE(output.rfind(LEAVE_SCREEN), std::string::npos) << "left the alternate screen";
}

TEST(TerminalViewer, ForcedKittyImageIsDeletedOnLeaving)
{
    std::string output = recorded_picture("terminal:kitty");
    EXPECT_EQ(framed_png_mismatches(kitty_png(output), sample_screen()), 0);
    // The last delete is compared with the last leave, so a delete sent earlier, before drawing
    // for instance, does not satisfy the test.
    std::size_t last_delete = output.rfind(KITTY_DELETE_IMAGES);
    std::size_t leave = output.rfind(LEAVE_SCREEN);
    ASSERT_NE(last_delete, std::string::npos);
    ASSERT_NE(leave, std::string::npos);
    EXPECT_LT(last_delete, leave) << "the image goes before the screen is given back";
}

TEST(TerminalViewer, ColourSixelAndKittyPicturesShowTheSixteenColourScreen)
{
    GraphicsSurface screen = sample_colour_screen();
    {
        // Asks for 16 colours and compares with the colour screen; against the two-colour one the
        // curves would all count as wrong.
        std::string sixel = between(recorded_picture("terminal:sixel", "16"), "\x1bP", "\x1b\\");
        DecodedSixel decoded = decode_sixel(sixel, screen);
        ASSERT_TRUE(decoded.decoded);
        EXPECT_GE(decoded.height, 200);
        EXPECT_EQ(decoded.mismatches, 0);
    }
    EXPECT_EQ(framed_png_mismatches(kitty_png(recorded_picture("terminal:kitty", "16")), screen), 0);
}

namespace {

// A terminal played by the test on a pseudo-terminal: it reads what the
// viewer writes, as slowly as it likes, and types and answers at will.
class FakeTerminal {
public:
    // The size is set before the fork, so the viewer finds it as soon as it starts. winsize lists
    // rows first, while the arguments here give columns first.
    FakeTerminal(const std::string& map, int columns, int rows, int x_pixels, int y_pixels)
    {
        // O_NOCTTY keeps the test itself from taking this as its controlling terminal.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        winsize size {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                      static_cast<unsigned short>(x_pixels), static_cast<unsigned short>(y_pixels)};
        ioctl(master_, TIOCSWINSZ, &size);
        std::string slave = ptsname(master_);
        pid_ = fork();
        if (pid_ == 0) {
            // A session of its own, with the pseudo-terminal as its terminal.
            setsid();
            int fd = open(slave.c_str(), O_RDWR);
            ioctl(fd, TIOCSCTTY, 0);
            dup2(fd, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            char* argv[] = {const_cast<char*>(FUELCOLS_PATH), const_cast<char*>(map.c_str()), nullptr};
            // The test answers when it is ready, however long a sanitizer or a loaded machine holds it.
            char* envp[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("LANG=C.UTF-8"),
                            const_cast<char*>("MAPTOOLS_ANSWER_MS=60000"), nullptr};
            execve(FUELCOLS_PATH, argv, envp);
            // Reached when the program could not be started. _exit leaves without running the exit
            // handlers that the child inherited from the test program.
            _exit(127);
        }
    }

    ~FakeTerminal()
    {
        // After wait() the number is -1 and there is nothing to do. Otherwise a viewer still
        // running, as when an assertion ended the test early, is killed and reaped so that it does
        // not outlive the test.
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }

    pid_t pid() const { return pid_; }

    void resize(int columns, int rows, int x_pixels, int y_pixels) const
    {
        winsize size {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                      static_cast<unsigned short>(x_pixels), static_cast<unsigned short>(y_pixels)};
        // Setting the size on the master side changes the viewer's terminal, and the kernel then
        // signals its foreground process group.
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // Reads until what was read holds text (false after 10 s without it).
    bool read_until(const std::string& text)
    {
        for (int i = 0; i < 1000 && received_.find(text, checked_) == std::string::npos; ++i) {
            pollfd ready {master_, POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0)
                continue;
            char bytes[4096];
            ssize_t n = read(master_, bytes, sizeof bytes);
            if (n <= 0)
                return false;
            received_.append(bytes, static_cast<std::size_t>(n));
        }
        std::size_t at = received_.find(text, checked_);
        if (at == std::string::npos)
            return false;
        // Bytes read beyond the match stay unchecked and are searched first by the next call,
        // before anything more is read.
        checked_ = at + text.size();
        return true;
    }

    void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    const std::string& received() const { return received_; }

    // Returns the raw status of waitpid, to be taken apart with WIFEXITED and WEXITSTATUS. It asks
    // for a text the viewer does not send, purely to keep reading.
    int wait()
    {
        // Drains the output meanwhile, so the viewer never blocks writing.
        int status = 0;
        for (int i = 0; i < 1000 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            read_until("\x1b[never");
        // Marks the process as done with, so the destructor does not signal a number that the
        // system may have given to another process.
        pid_ = -1;
        return status;
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    std::string received_;
    std::size_t checked_ = 0;
};

}

TEST(FakeTerminal, StopInTheMiddleOfAPictureClosesItAndTheContinueDrawsItWhole)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    // Cells of 10 by 20 pixels: room for the largest picture.
    FakeTerminal terminal(map, 300, 100, 3000, 2000);
    // The device attributes query is waited for before answering, so the test knows that the
    // viewer has begun to listen.
    ASSERT_TRUE(terminal.read_until("\x1b[c")) << "the queries";
    // A sixel terminal with a large graphic limit; Enter is not typed yet.
    terminal.type("\x1b[?2;0;4096;4096S\x1b[?62;4c");
    ASSERT_TRUE(terminal.read_until("\x1bP"));
    // The picture is far larger than the pseudo-terminal holds: while nothing
    // is read, the viewer waits inside it. Ctrl-Z comes then.
    kill(terminal.pid(), SIGTSTP);
    ASSERT_TRUE(terminal.read_until(LEAVE_SCREEN));
    // No continue signal is sent. The viewer leads a session of its own, its process group is
    // orphaned, and the default stop of SIGTSTP has no effect on such a group; the viewer goes
    // straight on to take the screen again.
    ASSERT_TRUE(terminal.read_until(ENTER_SCREEN)) << "after the continue";
    ASSERT_TRUE(terminal.read_until("\x1b\\"));
    terminal.type("\r");
    int status = terminal.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    const std::string& out = terminal.received();
    std::size_t left = out.find(LEAVE_SCREEN);
    std::size_t begun = out.find("\x1bP");
    std::size_t closed = out.find("\x1b\\", begun);
    EXPECT_LT(closed, left) << "the picture cut short was closed before the screen was given back";
    std::size_t again = out.find(ENTER_SCREEN, left);
    std::string whole = between(out, "\x1bP", "\x1b\\", again);
    // Both lengths run from ESC P to the terminator. A shorter first one shows that the stop did
    // come in the middle and the test saw the case it is meant for.
    EXPECT_LT(closed - begun, whole.size()) << "the first picture was cut short";
    // The first picture start after leaving must be the same as the first after entering again, so
    // none lies between them.
    EXPECT_EQ(out.find("\x1bP", left), out.find("\x1bP", again)) << "nothing drawn on the shell's screen";
    DecodedSixel decoded = decode_sixel(whole, sample_screen());
    ASSERT_TRUE(decoded.decoded);
    EXPECT_EQ(decoded.width, 2308) << "the largest picture within the bound";
    EXPECT_EQ(decoded.height, 1731);
    EXPECT_EQ(decoded.mismatches, 0);
}

TEST(FakeTerminal, NewerSizeAbandonsTheRedrawForOneAtThatSize)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    FakeTerminal terminal(map, 300, 100, 3000, 2000);
    ASSERT_TRUE(terminal.read_until("\x1b[c"));
    terminal.type("\x1b[?2;0;4096;4096S\x1b[?62;4c");
    ASSERT_TRUE(terminal.read_until("\x1bP"));
    // While the viewer waits inside the large picture, the window shrinks.
    terminal.resize(80, 25, 800, 500);
    // A position in the received bytes stays valid, because later output is only appended.
    std::size_t first = terminal.received().find("\x1bP");
    // These three waits follow the expected order: the old picture is closed, a new one begins,
    // and that one is closed in turn.
    ASSERT_TRUE(terminal.read_until("\x1b\\"));
    ASSERT_TRUE(terminal.read_until("\x1bP"));
    ASSERT_TRUE(terminal.read_until("\x1b\\"));
    terminal.type("\r");
    int status = terminal.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    const std::string& out = terminal.received();
    std::string cut = between(out, "\x1bP", "\x1b\\", first);
    std::size_t second = out.find("\x1bP", first + 1);
    ASSERT_NE(second, std::string::npos);
    std::string whole = between(out, "\x1bP", "\x1b\\", second);
    DecodedSixel decoded = decode_sixel(cut, sample_screen());
    // Either outcome is accepted for the cut picture, failing to decode or decoding with something
    // wrong; what must not come out is the whole picture at the old size.
    EXPECT_FALSE(decoded.decoded && decoded.width == 2308 && decoded.height == 1731 && decoded.mismatches == 0)
        << "the picture at the old size was given up";
    decoded = decode_sixel(whole, sample_screen());
    ASSERT_TRUE(decoded.decoded);
    GraphCaption caption = graph_caption("fuelcols", "map.txt", CurveOrientation::PerColumn, sample_table());
    PicturePlan plan =
        layout_labels(TerminalPicture::Sixel, {80, 25, 800, 500}, {4096, 4096}, caption.ends, false).picture;
    EXPECT_EQ(decoded.width, plan.width) << "at the new size";
    EXPECT_EQ(decoded.height, plan.height);
    EXPECT_LT(decoded.width, 2308);
    EXPECT_EQ(decoded.mismatches, 0);
    EXPECT_EQ(out.find(LEAVE_SCREEN), out.rfind(LEAVE_SCREEN)) << "the screen was not given back meanwhile";
}

namespace {

// Whether sig waits to be delivered to the process (it has blocked it, say).
bool signal_pending(pid_t pid, int sig)
{
    std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    for (const char* field : {"\nSigPnd:", "\nShdPnd:"}) {
        std::size_t at = status.find(field);
        // The kernel prints the mask in hexadecimal with signal n at bit n - 1, so a pending
        // signal 20 shows as 80000. Both masks are read: one is for the thread, the other for the
        // process as a whole, where a signal sent with kill waits.
        if (at != std::string::npos && (std::stoull(status.substr(at + 8), nullptr, 16) >> (sig - 1) & 1))
            return true;
    }
    return false;
}

}

TEST(FakeTerminal, StopAndResizeDuringTheQueriesWaitForTheAnswers)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    FakeTerminal terminal(map, 100, 40, 1000, 800);
    ASSERT_TRUE(terminal.read_until("\x1b[c"));
    // Both come before the terminal has answered; the answer only after the
    // resize has been taken (and a stop would have been, were it not held).
    kill(terminal.pid(), SIGTSTP);
    kill(terminal.pid(), SIGWINCH);
    // The resize is sent second, so once it is no longer pending the viewer has had its chance at
    // the stop as well. The loop gives up after about ten seconds.
    for (int i = 0; i < 10000 && signal_pending(terminal.pid(), SIGWINCH); ++i)
        usleep(1000);
    EXPECT_TRUE(signal_pending(terminal.pid(), SIGTSTP)) << "the stop waits for the answers";
    terminal.type("\x1b[?62;4c");
    ASSERT_TRUE(terminal.read_until("\x1bP")) << "the answer was still read: a sixel picture";
    ASSERT_TRUE(terminal.read_until("\x1b\\"));
    terminal.type("\r");
    int status = terminal.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    const std::string& out = terminal.received();
    std::size_t picture = out.find("\x1bP");
    // The stop is let through at some time after the answer, so the screen may have been entered
    // more than once; the last entry before the picture is the one that counts.
    std::size_t entered = out.rfind(ENTER_SCREEN, picture);
    ASSERT_NE(entered, std::string::npos);
    EXPECT_EQ(out.find(LEAVE_SCREEN, entered), out.rfind(LEAVE_SCREEN)) << "drawn on the picture screen, left once";
    DecodedSixel decoded = decode_sixel(between(out, "\x1bP", "\x1b\\", picture), sample_screen());
    ASSERT_TRUE(decoded.decoded);
    EXPECT_EQ(decoded.mismatches, 0);
}

TEST(FakeTerminal, AnswerLaterThanTheUsualWaitIsTakenWhenAskedToWaitLonger)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    FakeTerminal terminal(map, 100, 40, 1000, 800);
    ASSERT_TRUE(terminal.read_until("\x1b[c"));
    usleep(1000 * 1000); // well past the usual 400 ms
    // The longer wait comes from MAPTOOLS_ANSWER_MS=60000 in the environment FakeTerminal passes.
    // Had the viewer given up after its usual time, it would not have known about sixel and no ESC
    // P would follow.
    terminal.type("\x1b[?62;4c");
    ASSERT_TRUE(terminal.read_until("\x1bP")) << "a sixel picture";
    ASSERT_TRUE(terminal.read_until("\x1b\\"));
    terminal.type("\r");
    int status = terminal.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
