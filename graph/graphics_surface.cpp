// The surface state, mode changes and the line rasteriser.
#include "graphics_surface.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "display.h"

namespace {

// Keeps the screen of the current video mode in memory and rasterises lines into it. A mode change
// takes size and colour count from a fixed table, clears the screen and the two records kept
// beside it, and then tells the display. Colour, line style and pen persist between calls, so a
// line starts at the pen and uses what was last set. In text mode colour, move and line calls do
// nothing, so a graphics mode has to be set before drawing.
struct ModeInfo {
    int mode;
    int width;
    int height;
    int colors;
};

// No entry may have more pixels than HIRES_WIDTH * HIRES_HEIGHT, the fixed size of the surface's
// arrays.
constexpr ModeInfo MODES[] = {
    {MODE_TEXT, 0, 0, 16},
    {MODE_HIRES, HIRES_WIDTH, HIRES_HEIGHT, 2},
    {MODE_EGA_LOW, 320, 200, 16},
    {MODE_EGA_HIRES, HIRES_WIDTH, HIRES_HEIGHT, 16},
};

const ModeInfo* find_mode(int mode)
{
    for (const ModeInfo& info : MODES) {
        if (info.mode == mode)
            return &info;
    }
    return nullptr;
}

// Both ends are included; first above last means that no step is visible and the caller's loop
// does not run.
struct Steps {
    int first;
    int last;
};

// The steps k of 0..length at which start + direction * k lies in 0..size-1.
Steps visible_steps(int start, int direction, int length, int size)
{
    if (direction > 0)
        return {std::max(0, -start), std::min(length, size - 1 - start)};
    // Going up from row 210 on a 200-row screen, the first visible step is 11, which lands on row
    // 199.
    return {std::max(0, start - (size - 1)), std::min(length, start)};
}

bool style_bit(std::uint16_t mask, int k)
{
    // Step 0 reads bit 15 and the pattern repeats after 16 steps: mask 0x0101 writes steps 7, 15,
    // 23 and so on.
    return (mask >> (15 - k % 16)) & 1;
}

}

std::uint8_t GraphicsSurface::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return screen_[static_cast<std::size_t>(y * width_ + x)];
}

std::int16_t GraphicsSurface::requested_color(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return requested_[static_cast<std::size_t>(y * width_ + x)];
}

bool GraphicsSurface::patterned(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    return patterned_[static_cast<std::size_t>(y * width_ + x)];
}

void GraphicsSurface::plot(int x, int y)
{
    // Still needed after the clipping in gfx_line_to, which limits the major axis only.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    auto at = static_cast<std::size_t>(y * width_ + x);
    screen_[at] = static_cast<std::uint8_t>(color_);
    requested_[at] = requested_color_;
    patterned_[at] = line_style_ != SOLID_LINE;
}

bool gfx_set_mode(GraphicsSurface& surface, int mode)
{
    const ModeInfo* info = find_mode(mode);
    if (!info || (surface.display_ && !surface.display_->shows_mode(mode)))
        return false;
    surface.mode_ = mode;
    surface.width_ = info->width;
    surface.height_ = info->height;
    surface.max_color_ = info->colors - 1;
    // Pixels are packed by the current width, so old contents would land at other positions in the
    // new mode.
    surface.screen_.fill(0);
    surface.requested_.fill(0);
    surface.patterned_.reset();
    if (mode != MODE_TEXT)
        surface.line_style_ = SOLID_LINE;
    if (surface.display_)
        surface.display_->enter_mode(mode);
    return true;
}

VideoConfig gfx_video_config(const GraphicsSurface& surface)
{
    // Never null here: the mode starts as MODE_TEXT and changes only to one found in the table.
    const ModeInfo* info = find_mode(surface.mode());
    return {static_cast<std::int16_t>(surface.width()), static_cast<std::int16_t>(surface.height()),
            static_cast<std::int16_t>(info->colors), static_cast<std::int16_t>(surface.mode())};
}

void gfx_set_color(GraphicsSurface& surface, int index)
{
    if (surface.mode_ == MODE_TEXT)
        return;
    surface.color_ = index < 0 || index > surface.max_color_ ? surface.max_color_ : index;
    // Kept unclamped: in mode 6 an index of 7 draws as 1, yet graph_pixel can still read 7.
    surface.requested_color_ = static_cast<std::int16_t>(index);
}

void gfx_set_line_style(GraphicsSurface& surface, std::uint16_t mask)
{
    surface.line_style_ = mask;
}

void gfx_move_to(GraphicsSurface& surface, int x, int y)
{
    if (surface.mode_ == MODE_TEXT)
        return;
    surface.pen_x_ = x;
    surface.pen_y_ = y;
}

void gfx_line_to(GraphicsSurface& surface, int x, int y)
{
    if (surface.mode_ == MODE_TEXT)
        return;
    int x0 = surface.pen_x_, y0 = surface.pen_y_;
    int x1 = x, y1 = y;
    // Walking from the smaller x puts a pattern on the same pixels whichever end a sloping line is
    // drawn from.
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    surface.pen_x_ = x;
    surface.pen_y_ = y;

    int dx = x1 - x0;
    int dy = std::abs(y1 - y0);
    int sy = y1 >= y0 ? 1 : -1;
    bool x_major = dx >= dy;
    // 64 bits, because 2 * minor * k can overflow an int when the end points lie far off the
    // screen.
    std::int64_t major = x_major ? dx : dy;
    std::int64_t minor = x_major ? dy : dx;
    // Only the steps whose major coordinate lies on the screen are walked, but
    // k still counts from the start point, so the pattern stays put.
    Steps steps = x_major ? visible_steps(x0, 1, dx, surface.width_) : visible_steps(y0, sy, dy, surface.height_);
    for (int k = steps.first; k <= steps.last; ++k) {
        if (!style_bit(surface.line_style_, k))
            continue;
        // Bresenham's minor-axis position after k steps, in closed form.
        auto n = static_cast<int>(major == 0 ? 0 : (2 * minor * k + major - 1) / (2 * major));
        // n is minor * k / major rounded to nearest, halves down: with dx 8 and dy 3, step 4 gives
        // 1 (from 1.5) and step 8 gives 3, the end point. A line of no length has major 0 and
        // writes at most its one pixel.
        if (x_major)
            surface.plot(x0 + k, y0 + sy * n);
        else
            surface.plot(x0 + n, y0 + sy * k);
    }
}
