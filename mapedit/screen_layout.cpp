// Picks the arrangement of the panes for a window size.
#include "screen_layout.h"

#include "braille_picture.h"
#include "map_tables.h"

namespace {

constexpr int PANE_GAP = 2;
// Below this the pane is too small to tell one curve from another.
constexpr int MIN_GRAPH_COLUMNS = 20;
constexpr int MIN_GRAPH_ROWS = 5;

struct GridBlock {
    PaneRect timing;
    PaneRect fuel;
    int columns;
    int rows;
};

GridBlock side_by_side()
{
    PaneRect timing {0, 0, grid_columns(TIMING_COLUMNS), grid_rows(TIMING_ROWS)};
    PaneRect fuel {timing.columns + PANE_GAP, 0, grid_columns(FUEL_COLUMNS), grid_rows(FUEL_ROWS)};
    return {timing, fuel, fuel.left + fuel.columns, timing.rows};
}

GridBlock stacked()
{
    PaneRect timing {0, 0, grid_columns(TIMING_COLUMNS), grid_rows(TIMING_ROWS)};
    PaneRect fuel {0, timing.rows + 1, grid_columns(FUEL_COLUMNS), grid_rows(FUEL_ROWS)};
    return {timing, fuel, timing.columns, fuel.top + fuel.rows};
}

// Dots of the 4:3 picture a pane can show; 0 when the pane is too small.
long graph_area(const PaneRect& pane)
{
    if (pane.columns < MIN_GRAPH_COLUMNS || pane.rows < MIN_GRAPH_ROWS)
        return 0;
    // The pane's first row holds its caption; braille_picture_size keeps one row free.
    BraillePicture picture = braille_picture_size({pane.columns, pane.rows, 0, 0});
    return long(picture.dots_wide) * picture.dots_high;
}

}

ScreenLayout screen_layout(int columns, int rows)
{
    int usable_rows = rows - 1; // the status line
    ScreenLayout best {false, {}, {}, {0, 0, 0, 0}, rows - 1};
    long best_area = -1;
    for (const GridBlock& block : {side_by_side(), stacked()}) {
        if (block.columns > columns || block.rows > usable_rows)
            continue;
        PaneRect beside {block.columns + PANE_GAP, 0, columns - block.columns - PANE_GAP, usable_rows};
        PaneRect below {0, block.rows + 1, columns, usable_rows - block.rows - 1};
        for (const PaneRect& pane : {beside, below}) {
            long area = graph_area(pane);
            if (area <= best_area)
                continue;
            best_area = area;
            best = {true, block.timing, block.fuel, area > 0 ? pane : PaneRect {0, 0, 0, 0}, rows - 1};
        }
    }
    return best;
}
