/*
 * Builds one fixed fuel table and the screens drawn from it, then turns captured terminal output
 * back into pixels or dots and counts where they differ from those screens. Each picture format
 * has its own route: sixel goes through libsixel to a colour test per pixel, braille text becomes
 * a dot grid, and kitty output is joined, base64-decoded and handed on as PNG bytes. The braille
 * checks work out the expected size and position with the layout code itself, so they take only
 * the terminal's columns and rows. Comparisons return counts, where zero means a match.
 */
#include "terminal_output.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sixel/sixel.h>

#include "graph_caption.h"
#include "image_protocols.h"
#include "label_layout.h"
#include "picture_layout.h"
#include "png_decoding.h"
#include "screen_image.h"
#include "test_support.h"

// Cells rise by 20 per row and 6 per column from 24, so row 1, column 2 holds 24 + 20 + 12 = 56
// and the last cell 232. No two cells are equal, so a swapped row and column shows up, and each
// value fits in one byte.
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
    // The lambda below refers to this local table, which works because map_text calls it before
    // this function returns. With no timing rows and an empty timing heading, the timing function
    // can stay unset: it is never called.
    FuelTable table = sample_table();
    return map_text({.fuel = [&](int r, int c) { return int(table[r][c]); },
                     .timing_rows = 0,
                     .timing_heading = "",
                     .fuel_heading = "Fuel map for the terminal tests",
                     .end = "\n"});
}

GraphicsSurface sample_screen()
{
    GraphicsSurface surface;
    gfx_set_mode(surface, MODE_HIRES);
    draw_fuel_graph(surface, sample_table(), CurveOrientation::PerColumn, HIRES_WIDTH, HIRES_HEIGHT);
    return surface;
}

namespace {

// Whether a decoded colour is the one point (x, y) of a picture of the screen
// shows; sixel colours are percentages, so a few steps off is the same colour.
bool shows_screen_colour(const unsigned char* rgb, const GraphicsSurface& screen, int x, int y, int width, int height)
{
    // Colour 0 stands for an unlit point. Only the EGA mode asks for the point's own colour; in
    // other modes a lit point is expected in colour 15.
    const unsigned char* want = STANDARD_PALETTE[0];
    if (screen.mode() == MODE_EGA_HIRES)
        want = STANDARD_PALETTE[scaled_pixel_ink(screen, x, y, width, height).colour];
    else if (scaled_pixel_lit(screen, x, y, width, height))
        want = STANDARD_PALETTE[15];
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(rgb[i]) - int(want[i])) > 3)
            return false;
    return true;
}

}

GraphicsSurface sample_colour_screen()
{
    GraphicsSurface surface;
    gfx_set_mode(surface, MODE_EGA_HIRES);
    draw_fuel_graph(surface, sample_table(), CurveOrientation::PerColumn, HIRES_WIDTH, HIRES_HEIGHT);
    return surface;
}

// Takes the data by value because the decoder wants a pointer to non-const bytes. When decoding
// fails the pixel loop does not run and mismatches stays 0, so a caller has to check decoded as
// well as the count.
DecodedSixel decode_sixel(std::string data, const GraphicsSurface& screen)
{
    DecodedSixel result;
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int colors = 0;
    result.decoded = sixel_decode_raw(reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()),
                                      &pixels, &result.width, &result.height, &palette, &colors, nullptr) == SIXEL_OK;
    // The screen is compared at whatever size was decoded, less a margin on both sides.
    // Coordinates passed on are relative to this inner area.
    int inner_width = result.width - 2 * MARGIN_X, inner_height = result.height - 2 * MARGIN_Y;
    for (int y = 0; result.decoded && y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            // Pixels are palette indices, and each palette entry takes three bytes: index 2 starts
            // at byte 6.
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

// Expects screen text, not raw terminal output: every character other than a line feed advances
// one column, so an escape sequence would shift the dots after it. Characters beyond the given
// columns are passed over, and reading stops after the given rows.
DotGrid decode_braille(const std::string& screen, int columns, int rows)
{
    // Unicode's dot order runs down the left column and then the right for three rows, with the
    // fourth row added last, hence the irregular bits.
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
        // The lead byte gives the UTF-8 length. Only three-byte characters are decoded, since
        // braille lies among them: E2 A0 81 gives 0x2000 + 0x800 + 1 = 0x2801, the top left dot.
        // For other lengths the code stays the lead byte, far below the braille range, and the
        // character just takes up a column.
        int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length == 3)
            code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(screen[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(screen[i + 2]) & 0x3Fu);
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

namespace {

// The braille picture a terminal of that size shows of the sample table, with its labels around it.
LabelLayout sample_layout(int columns, int rows)
{
    // The caption's ends go into the layout, so the expected picture belongs to a view of the
    // sample table by columns.
    GraphCaption caption = graph_caption("fuelcols", "map.txt", CurveOrientation::PerColumn, sample_table());
    return layout_labels(TerminalPicture::Braille, {columns, rows, 0, 0}, DEFAULT_SIXEL_LIMIT, caption.ends, false);
}

BraillePicture shown_picture(int columns, int rows)
{
    PicturePlan plan = sample_layout(columns, rows).picture;
    return {int(plan.width), int(plan.height), plan.cells.column, plan.cells.row};
}

}

int picture_mismatches(const std::string& captured, int columns, int rows)
{
    BraillePicture picture = shown_picture(columns, rows);
    DotGrid grid = decode_braille(captured, columns, rows);
    BrailleDots dots = braille_dots(sample_screen(), picture);
    // A character cell is 2 dots wide and 4 high, so a picture at column 3, row 1 starts at dot
    // (6, 4).
    int left = picture.left_column * 2, top = picture.top_row * 4;
    int wrong = 0;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            // Dots outside the picture must be dark, so stray braille anywhere on the terminal
            // counts as wrong. The test also keeps dots.at from being asked for positions outside
            // the picture.
            bool inside = x >= left && x < left + picture.dots_wide && y >= top && y < top + picture.dots_high;
            bool want = inside && dots.at(x - left, y - top).lit();
            wrong += grid.at(x, y) != want;
        }
    }
    return wrong;
}

// The frame is checked on the captured dots alone. The comparison before it takes its expectation
// from the drawing code, so a frame missing from both sides would pass there.
void expect_picture(const std::string& captured, int columns, int rows)
{
    EXPECT_EQ(picture_mismatches(captured, columns, rows), 0) << "on a terminal of " << columns << " by " << rows;
    // The frame: its left edge top to bottom, its top and bottom edges.
    BraillePicture picture = shown_picture(columns, rows);
    DotGrid grid = decode_braille(captured, columns, rows);
    int left = picture.left_column * 2, top = picture.top_row * 4;
    for (int y = 0; y < picture.dots_high; ++y)
        EXPECT_TRUE(grid.at(left, top + y)) << "left edge, dot row " << y;
    // The horizontal edges are followed for 632/640 of the width only: in a picture 160 dots wide,
    // dots 0 to 157.
    for (int x = 0; x < picture.dots_wide * 632 / 640; ++x) {
        EXPECT_TRUE(grid.at(left + x, top)) << "top edge, dot " << x;
        EXPECT_TRUE(grid.at(left + x, top + picture.dots_high - 1)) << "bottom edge, dot " << x;
    }
}

// Collects six bits per character and emits a byte whenever eight are there. For "TW" the group is
// 19 * 64 + 22 = 1238 with 12 bits; shifting out the low 4 leaves 77, the letter M. Decoding ends
// at the first '=', and leftover bits are dropped.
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
        group = (group << 6) | static_cast<unsigned>(at - alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return out;
}

int framed_png_mismatches(const std::string& png, const GraphicsSurface& screen)
{
    DecodedPng decoded = decode_png(png, screen, MARGIN_X, MARGIN_Y);
    bool framed = decoded.width == 640 + 2 * MARGIN_X && decoded.height == 480 + 2 * MARGIN_Y;
    // A picture that did not decode or has the wrong size gives -1, so it cannot pass for one with
    // zero differences.
    return decoded.decoded && framed ? decoded.mismatches : -1;
}

// The result includes both markers: with "<" and ">", the text "a<b>c" gives "<b>". If either
// marker is missing the result is empty. The search for the end begins after the whole start
// marker, so the two may be the same string.
std::string between(const std::string& text, const std::string& start, const std::string& end, std::size_t from)
{
    from = text.find(start, from);
    if (from == std::string::npos)
        return {};
    std::size_t to = text.find(end, from + start.size());
    return to == std::string::npos ? std::string() : text.substr(from, to + end.size() - from);
}

// Joins the payloads of all chunks before decoding, because a picture may be split over several
// commands and from_base64 stops at padding. The output should hold a single picture, as the
// payloads of two would run together.
std::string kitty_png(const std::string& output)
{
    std::string payload;
    for (std::size_t at = output.find("\x1b_G"); at != std::string::npos; at = output.find("\x1b_G", at + 1)) {
        std::size_t semicolon = output.find(';', at);
        std::size_t end = output.find("\x1b\\", at);
        // A command without a payload has no semicolon before its terminator; the one found then
        // belongs to later output. Delete commands (a=d) carry no picture data and are left out.
        if (semicolon < end && output.compare(at, 6, "\x1b_Ga=d") != 0)
            payload += output.substr(semicolon + 1, end - semicolon - 1);
    }
    return from_base64(payload);
}
