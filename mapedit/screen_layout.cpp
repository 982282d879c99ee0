// Picks the arrangement of the panes for a window size.
#include "screen_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "map_tables.h"

namespace {

constexpr int PANE_GAP = 2;
constexpr int STATUS_ROWS = 1;
// Below this the pane is too small to tell one curve from another.
constexpr int MIN_GRAPH_COLUMNS = 20;
// Counts the caption line, which is why graph_picture compares its caption-less rows with one
// less.
constexpr int MIN_GRAPH_ROWS = 5;

// Both grids placed from the window's top left corner, with the size of the rectangle around them.
struct GridBlock {
    PaneRect timing;
    PaneRect fuel;
    int columns;
    int rows;
};

GridBlock grid_block(GridArrangement arrangement, GridShape timing_shape = {}, GridShape fuel_shape = {})
{
    PaneRect timing {0, 0, grid_columns(TIMING_COLUMNS, timing_shape), grid_rows(TIMING_ROWS, timing_shape)};
    int fuel_columns = grid_columns(FUEL_COLUMNS, fuel_shape), fuel_rows = grid_rows(FUEL_ROWS, fuel_shape);
    if (arrangement == GridArrangement::SideBySide) {
        PaneRect fuel {timing.columns + PANE_GAP, 0, fuel_columns, fuel_rows};
        return {timing, fuel, fuel.left + fuel.columns, std::max(timing.rows, fuel.rows)};
    }
    // One blank row parts the stacked grids; side by side they stand PANE_GAP columns apart.
    PaneRect fuel {0, timing.rows + 1, fuel_columns, fuel_rows};
    return {timing, fuel, std::max(timing.columns, fuel.columns), fuel.top + fuel.rows};
}

// Measured in dots of the picture, not cells of the pane, because the height limit can leave much
// of a tall pane unused.
long graph_area(const PaneRect& pane, double cell_aspect)
{
    BraillePicture picture = graph_picture(pane, cell_aspect);
    return long(picture.dots_wide) * picture.dots_high;
}

}

// Uses the default grid shapes and counts no graph.
WindowCells smallest_window(GridArrangement arrangement)
{
    GridBlock block = grid_block(arrangement);
    return {block.columns, block.rows + STATUS_ROWS};
}

ScreenLayout screen_layout(int columns, int rows, double cell_aspect, GridShape timing, GridShape fuel)
{
    int usable_rows = rows - STATUS_ROWS;
    // Returned as it is when neither arrangement fits. Rows count from 0, so usable_rows is also
    // the status line's row.
    ScreenLayout best {false, {}, {}, {0, 0, 0, 0}, usable_rows};
    // Below 0, so that an arrangement without room for a graph is still accepted. On equal areas
    // the earlier one stays: side by side before stacked, beside before below.
    long best_area = -1;
    for (GridArrangement arrangement : {GridArrangement::SideBySide, GridArrangement::Stacked}) {
        GridBlock block = grid_block(arrangement, timing, fuel);
        if (block.columns > columns || block.rows > usable_rows)
            continue;
        // The width or height left over may be negative; graph_picture answers such a pane with an
        // empty picture, so its area is 0.
        PaneRect beside {block.columns + PANE_GAP, 0, columns - block.columns - PANE_GAP, usable_rows};
        PaneRect below {0, block.rows + 1, columns, usable_rows - block.rows - 1};
        for (const PaneRect& pane : {beside, below}) {
            long area = graph_area(pane, cell_aspect);
            if (area <= best_area)
                continue;
            best_area = area;
            best = {true, block.timing, block.fuel, area > 0 ? pane : PaneRect {0, 0, 0, 0}, usable_rows, timing, fuel};
        }
    }
    return best;
}

BraillePicture graph_picture(const PaneRect& pane, double cell_aspect)
{
    int rows = pane.rows - 1; // the caption
    if (pane.columns < MIN_GRAPH_COLUMNS || rows < MIN_GRAPH_ROWS - 1)
        return {0, 0, 0};
    // In units of a cell's width.
    double height = std::min(rows * cell_aspect, pane.columns * 3.0 / 4);
    // A braille cell is 2 dots wide and 4 high, so a dot is cell_aspect / 4 high. With aspect 2, a
    // pane of 80 by 25 has height min(48, 60) = 48 and gives 160 by 96 dots; one of 40 by 25 is
    // held to 30 and gives 80 by 60.
    int dots_wide = pane.columns * 2;
    int dots_high = std::max(1, int(height / (cell_aspect / 4)));
    // Bounded as the viewers' pictures are: a huge window gets the largest
    // picture of the same shape within the bound, at the pane's top left.
    std::int64_t dots = std::int64_t(dots_wide) * dots_high;
    if (dots > MAX_PICTURE_PIXELS) {
        // Both sides shrink by this factor, so their product falls to the bound; hence the square
        // root.
        double shrink = std::sqrt(double(MAX_PICTURE_PIXELS) / double(dots));
        // Rounded down to an even number, so the picture ends on a whole cell: 641 becomes 640.
        dots_wide = std::max(2, int(dots_wide * shrink) / 2 * 2);
        dots_high = std::max(1, int(dots_high * shrink));
    }
    return {dots_wide, dots_high, 0};
}

double cell_aspect(const TerminalSize& size)
{
    if (size.x_pixels <= 0 || size.y_pixels <= 0)
        return DEFAULT_CELL_ASPECT;
    // A window of 800 by 600 pixels with 80 columns and 25 rows has cells 10 wide and 24 high:
    // 2.4.
    return double(size.y_pixels) / size.rows / (double(size.x_pixels) / size.columns);
}

GridsLayout grids_layout(const MapDefinition* definition, int columns, int rows, double cell_aspect)
{
    if (definition && definition->given()) {
        // Cell width is the outer loop, so a wider cell wins over wider labels. Only the grids and
        // the status line must fit: the wide cells may leave no graph.
        for (int cell = WIDEST_GRID_CELL; cell >= GRID_CELL_COLUMNS; --cell) {
            for (int labels = 4; labels >= 2; --labels) {
                GridAxes timing = grid_axes(&definition->timing, MapTable::Timing, cell, labels);
                GridAxes fuel = grid_axes(&definition->fuel, MapTable::Fuel, cell, labels);
                ScreenLayout layout = screen_layout(columns, rows, cell_aspect, timing.shape, fuel.shape);
                if (layout.fits)
                    return {layout, timing, fuel};
            }
        }
    }
    // This layout may not fit either, so callers must look at layout.fits.
    return {screen_layout(columns, rows, cell_aspect), grid_axes(nullptr, MapTable::Timing, GRID_CELL_COLUMNS, 2),
            grid_axes(nullptr, MapTable::Fuel, GRID_CELL_COLUMNS, 2)};
}
