// Sizing each form of picture.
#include "picture_layout.h"

#include <algorithm>

#include "braille_picture.h"
#include "screen_image.h"

namespace {

// Sixel graphics are 4k by 3k pixels; the largest k within the bound.
constexpr std::int64_t largest_sixel_step()
{
    std::int64_t k = 1;
    while (12 * (k + 1) * (k + 1) <= MAX_PICTURE_PIXELS)
        ++k;
    return k;
}

// A cell of 10 by 20 pixels when the terminal does not tell.
std::int64_t cell_pixels(int pixels, int cells, int otherwise)
{
    return pixels > 0 ? std::max<std::int64_t>(pixels / std::max(cells, 1), 1) : otherwise;
}

std::int64_t cells_for(std::int64_t pixels, std::int64_t cell)
{
    return (pixels + cell - 1) / cell;
}

PicturePlan plan_sixel(const TerminalSize& size, const SixelLimit& limit)
{
    std::int64_t cell_width = cell_width_pixels(size);
    std::int64_t cell_height = cell_height_pixels(size);
    std::int64_t columns = std::max(size.columns, 1), rows = std::max(size.rows - 1, 1);
    std::int64_t k = std::min({rows * cell_height / 3, columns * cell_width / 4, limit.height / 3, limit.width / 4,
                               largest_sixel_step()});
    // The frame and a curve need a few pixels.
    k = std::max<std::int64_t>(k, 16);
    std::int64_t picture_columns = cells_for(4 * k, cell_width);
    std::int64_t left = std::max<std::int64_t>((columns - picture_columns) / 2, 0);
    return {{int(left), 0, int(picture_columns), int(cells_for(3 * k, cell_height))}, 4 * k, 3 * k};
}

}

std::int64_t cell_width_pixels(const TerminalSize& size)
{
    return cell_pixels(size.x_pixels, size.columns, 10);
}

std::int64_t cell_height_pixels(const TerminalSize& size)
{
    return cell_pixels(size.y_pixels, size.rows, 20);
}

PicturePlan plan_picture(TerminalPicture picture, const TerminalSize& size, const SixelLimit& limit)
{
    if (picture == TerminalPicture::Sixel)
        return plan_sixel(size, limit);
    BraillePicture braille = braille_picture_size(size);
    CellArea cells = {braille.left_column, 0, (braille.dots_wide + 1) / 2, (braille.dots_high + 3) / 4};
    if (picture == TerminalPicture::Braille)
        return {cells, braille.dots_wide, braille.dots_high};
    // The image protocols scale the PNG to the cells, which have the 4:3 shape.
    return {cells, HIRES_WIDTH + 2 * MARGIN_X, MONITOR_HEIGHT + 2 * MARGIN_Y};
}
