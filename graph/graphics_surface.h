// The graphics surface: the screen memory of the current BIOS video mode, the
// current colour, line style and pen, and the gfx_ operations on them.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

class Display;

constexpr int MODE_TEXT = 3;       // 80 by 25 colour text
constexpr int MODE_HIRES = 6;      // 640 by 200, two colours
constexpr int MODE_EGA_LOW = 13;   // 320 by 200, 16 colours
constexpr int MODE_EGA_HIRES = 14; // 640 by 200, 16 colours: the hires screen in colour

constexpr int HIRES_WIDTH = 640;
constexpr int HIRES_HEIGHT = 200;
constexpr std::uint16_t SOLID_LINE = 0xFFFF;

// The line style that writes every step-th pixel of a walk (step dividing
// 16), the first at pixel step - 1, as gfx_set_line_style reads a mask.
constexpr std::uint16_t dotted_line_style(int step)
{
    unsigned mask = 0;
    for (int k = step - 1; k < 16; k += step)
        mask |= 1u << (15 - k);
    return static_cast<std::uint16_t>(mask);
}

struct VideoConfig {
    std::int16_t num_xpixels;
    std::int16_t num_ypixels;
    std::int16_t num_colors;
    std::int16_t mode;
};

class GraphicsSurface {
public:
    // Starts in text mode; mode changes are reported to display, which may be null
    // (then every mode is shown).
    explicit GraphicsSurface(Display* display = nullptr) : display_(display) {}

    int mode() const { return mode_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int color() const { return color_; }
    std::uint16_t line_style() const { return line_style_; }
    int pen_x() const { return pen_x_; }
    int pen_y() const { return pen_y_; }

    // The colour index of a pixel of the screen; 0 outside it.
    std::uint8_t pixel(int x, int y) const;

    // What the line that last wrote a pixel asked for, kept beside the screen
    // so a display can tell apart lines that one colour shows alike: the
    // index passed to gfx_set_color before clamping (0 where nothing was
    // written), and whether its line style was other than solid.
    std::int16_t requested_color(int x, int y) const;
    bool patterned(int x, int y) const;

    // Row y (0 to height() - 1) of colour indices, width() of them: for
    // scanning the screen without a call per pixel.
    const std::uint8_t* row(int y) const { return screen_.data() + static_cast<std::size_t>(y * width_); }

private:
    friend bool gfx_set_mode(GraphicsSurface&, int);
    friend void gfx_set_color(GraphicsSurface&, int);
    friend void gfx_set_line_style(GraphicsSurface&, std::uint16_t);
    friend void gfx_move_to(GraphicsSurface&, int, int);
    friend void gfx_line_to(GraphicsSurface&, int, int);

    void plot(int x, int y);

    Display* display_;
    int mode_ = MODE_TEXT;
    int width_ = 0;
    int height_ = 0;
    int max_color_ = 0;
    int color_ = 0;
    std::int16_t requested_color_ = 0;
    std::uint16_t line_style_ = SOLID_LINE;
    int pen_x_ = 0;
    int pen_y_ = 0;
    // One byte per pixel, enough for every graphics mode.
    std::array<std::uint8_t, HIRES_WIDTH * HIRES_HEIGHT> screen_ {};
    std::array<std::int16_t, HIRES_WIDTH * HIRES_HEIGHT> requested_ {};
    std::bitset<HIRES_WIDTH * HIRES_HEIGHT> patterned_ {};
};

// Switches to mode (3, 6, 13 or 14) and clears the screen to colour 0; a graphics
// mode also resets the line style to solid. A mode the display cannot show
// changes nothing and returns false.
bool gfx_set_mode(GraphicsSurface& surface, int mode);

// The pixel size of the current mode: 0 by 0 in text mode.
VideoConfig gfx_video_config(const GraphicsSurface& surface);

// An index outside 0 to the mode's highest index, a negative one too, selects the highest.
void gfx_set_color(GraphicsSurface& surface, int index);

// Later lines write the k-th pixel of their walk where bit 15 - k % 16 is set.
void gfx_set_line_style(GraphicsSurface& surface, std::uint16_t mask);

void gfx_move_to(GraphicsSurface& surface, int x, int y);

// Draws from the pen to (x, y), both ends included, clipped to the screen, in
// the current colour and line style; the pen is left at (x, y). The walk starts
// at the end with the smaller x, at the pen when both x are equal.
void gfx_line_to(GraphicsSurface& surface, int x, int y);
