// What the viewers send a terminal, read back and held to the screen it
// must show: sixel decoded by libsixel, braille characters as dots, the
// kitty protocol's PNG; and the sample fuel table the terminal tests draw.
#pragma once

#include <string>
#include <vector>

#include "braille_picture.h"
#include "fuel_graph.h"
#include "graphics_surface.h"

constexpr char ENTER_SCREEN[] = "\x1b[?1049h";
constexpr char LEAVE_SCREEN[] = "\x1b[?1049l";

FuelTable sample_table();
// The sample table as a map text file.
std::string sample_map();
GraphicsSurface sample_screen();
GraphicsSurface sample_colour_screen();

// Decodes sixel data with libsixel and counts the pixels that differ from the
// screen pooled to the decoded size inside the black margin.
struct DecodedSixel {
    bool decoded = false;
    int width = 0;
    int height = 0;
    int mismatches = 0;
};

DecodedSixel decode_sixel(std::string data, const GraphicsSurface& screen);

// The dots of every braille character on the screen, by dot position.
struct DotGrid {
    int width = 0;
    int height = 0;
    std::vector<bool> dots;

    bool at(int x, int y) const
    {
        return x < width && y < height && dots[static_cast<std::size_t>(y * width + x)];
    }
};

DotGrid decode_braille(const std::string& screen, int columns, int rows);

bool has_braille(const std::string& screen);

// Dots that differ from the braille picture of the sample a terminal of that
// size must show, labels around it.
int picture_mismatches(const std::string& captured, int columns, int rows);

// No dot differs, and the frame's edges are whole.
void expect_picture(const std::string& captured, int columns, int rows);

std::string from_base64(const std::string& text);

// Pixels of a terminal picture's PNG that differ from the screen at 640 by
// 480 inside the black margin; -1 when it is no PNG of that size.
int framed_png_mismatches(const std::string& png, const GraphicsSurface& screen);

// The bytes between the first start and the next end that follows it.
std::string between(const std::string& text, const std::string& start, const std::string& end, std::size_t from = 0);

// The kitty protocol's payload in terminal output: the PNG it carried.
std::string kitty_png(const std::string& output);
