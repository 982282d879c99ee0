// Laying out the picture's labels.
#include "label_layout.h"

#include <algorithm>

#include "fuel_graph.h"
#include "screen_image.h"

namespace {

constexpr int SCALE_COLUMNS = 3;  // "FF "
constexpr int LEGEND_COLUMNS = 6; // " col 8"

// How one direction of the screen lands on cells: the picture's lines (dots
// or pixels) beyond a margin, and cells per line as a fraction.
struct Axis {
    int first_cell;
    std::int64_t margin;
    std::int64_t inner; // the picture lines that show the screen
    std::int64_t cells;
    std::int64_t lines;

    int cell_of(int source, int source_size) const
    {
        std::int64_t line = margin + picture_line_of(source, source_size, inner);
        return first_cell + int(line * cells / lines);
    }
};

Axis rows_axis(TerminalPicture picture, const PicturePlan& plan, const TerminalSize& size)
{
    if (picture == TerminalPicture::Braille)
        return {plan.cells.row, 0, plan.height, 1, 4};
    if (picture == TerminalPicture::Sixel)
        return {plan.cells.row, MARGIN_Y, plan.height - 2 * MARGIN_Y, 1, cell_height_pixels(size)};
    // The terminal scales the PNG to the plan's cells.
    return {plan.cells.row, MARGIN_Y, plan.height - 2 * MARGIN_Y, plan.cells.rows, plan.height};
}

Axis columns_axis(TerminalPicture picture, const PicturePlan& plan, const TerminalSize& size)
{
    if (picture == TerminalPicture::Braille)
        return {plan.cells.column, 0, plan.width, 1, 2};
    if (picture == TerminalPicture::Sixel)
        return {plan.cells.column, MARGIN_X, plan.width - 2 * MARGIN_X, 1, cell_width_pixels(size)};
    return {plan.cells.column, MARGIN_X, plan.width - 2 * MARGIN_X, plan.cells.columns, plan.width};
}

// The picture fitted into the terminal less the label rows and columns.
PicturePlan plan_in_box(TerminalPicture picture, const TerminalSize& size, const SixelLimit& limit)
{
    int columns = size.columns - SCALE_COLUMNS - LEGEND_COLUMNS;
    int rows = size.rows - 3; // title, index, hint
    // plan_picture keeps a row free, so it gets one more; the cells keep their pixels.
    TerminalSize box {columns, rows + 1, 0, 0};
    if (size.x_pixels > 0 && size.y_pixels > 0) {
        box.x_pixels = int(cell_width_pixels(size) * columns);
        box.y_pixels = int(cell_height_pixels(size) * (rows + 1));
    }
    return plan_picture(picture, box, limit);
}


}

PerCurve<int> spread_labels(const PerCurve<int>& wanted, const PerCurve<int>& order, int first, int last)
{
    PerCurve<int> rows {};
    int previous = first - 1;
    for (int n : order) {
        previous = std::max(std::clamp(wanted[std::size_t(n)], first, last), previous + 1);
        rows[std::size_t(n)] = previous;
    }
    int next = last + 1;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        int& row = rows[std::size_t(*it)];
        row = std::min(row, next - 1);
        next = row;
    }
    return rows;
}

PerCurve<int> key_labels(const PerCurve<int>& order, int first, int last)
{
    PerCurve<int> rows {};
    for (int k = 0; k < GRAPH_CURVES; ++k)
        rows[std::size_t(order[std::size_t(k)])] = first + k * (last - first) / (GRAPH_CURVES - 1);
    return rows;
}

LabelLayout layout_labels(TerminalPicture picture, const TerminalSize& size, const SixelLimit& limit,
                          const CurveEnds& ends, bool colour_key)
{
    LabelLayout layout;
    if (size.columns < LABELS_MIN_COLUMNS || size.rows < LABELS_MIN_ROWS) {
        layout.picture = plan_picture(picture, size, limit);
        return layout;
    }
    layout.labelled = true;
    PicturePlan& plan = layout.picture;
    plan = plan_in_box(picture, size, limit);
    int block = SCALE_COLUMNS + plan.cells.columns + LEGEND_COLUMNS;
    int left = std::max((size.columns - block) / 2, 0);
    plan.cells.column = left + SCALE_COLUMNS;
    plan.cells.row = 1;

    Axis rows = rows_axis(picture, plan, size);
    Axis columns = columns_axis(picture, plan, size);
    layout.title = {0, 0};
    layout.hint = {0, size.rows - 1};
    for (std::size_t i = 0; i < SCALE_VALUES.size(); ++i)
        layout.scale[i] = {left, rows.cell_of(graph_y(SCALE_VALUES[i], HIRES_HEIGHT), HIRES_HEIGHT)};
    int under = plan.cells.row + plan.cells.rows;
    for (int j = 0; j <= LAST_POINT; ++j)
        layout.index[std::size_t(j)] = {columns.cell_of(graph_x(j, HIRES_WIDTH), HIRES_WIDTH), under};

    // A row a name, beside the picture or below it when it is short.
    int first = plan.cells.row;
    int last = std::min(std::max(first + plan.cells.rows - 1, first + GRAPH_CURVES - 1), size.rows - 2);
    PerCurve<int> wanted {};
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        int y = std::clamp<int>(graph_y(ends.values[n], HIRES_HEIGHT), 0, HIRES_HEIGHT - 1);
        wanted[n] = rows.cell_of(y, HIRES_HEIGHT);
    }
    PerCurve<int> legend_rows = colour_key ? key_labels(ends.top_down, first, last) : spread_labels(wanted, ends.top_down, first, last);
    for (std::size_t n = 0; n < legend_rows.size(); ++n)
        layout.legend[n] = {plan.cells.column + plan.cells.columns + 1, legend_rows[n]};
    return layout;
}
