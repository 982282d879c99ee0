// Where the two grids, the graph pane and the status line go in a window.
#pragma once

#include "braille_picture.h"
#include "grid_axes.h"

struct PaneRect {
    int left;
    int top;
    int columns;
    int rows;
};

// Character cells of one table's grid: a title line, a line of column
// indices, then one line per row; each value takes three cells.
constexpr int GRID_LABEL_COLUMNS = 2;
constexpr int GRID_CELL_COLUMNS = 3;
constexpr int GRID_HEADER_ROWS = 2;

constexpr int grid_columns(int table_columns, GridShape shape = {})
{
    return shape.label_columns + shape.cell_columns * table_columns;
}

constexpr int grid_rows(int table_rows, GridShape shape = {})
{
    return shape.header_rows + table_rows;
}
static_assert(GridShape {}.label_columns == GRID_LABEL_COLUMNS && GridShape {}.cell_columns == GRID_CELL_COLUMNS
              && GridShape {}.header_rows == GRID_HEADER_ROWS);

// The two ways the grids stand: one beside the other, or timing above fuel.
enum class GridArrangement {
    SideBySide,
    Stacked,
};

struct WindowCells {
    int columns;
    int rows;
};

// The smallest window that holds both grids so arranged and the status line.
WindowCells smallest_window(GridArrangement arrangement);

struct ScreenLayout {
    bool fits;      // false: the window cannot hold both grids and the status line
    PaneRect timing;
    PaneRect fuel;
    PaneRect graph; // 0 by 0 when no graph fits
    int status_row;
    GridShape timing_shape {}; // the grids' parts, for finding a cell on the screen
    GridShape fuel_shape {};
};

// A cell's height over its width when the terminal does not tell.
constexpr double DEFAULT_CELL_ASPECT = 2.0;

// A cell's height over its width from the window's pixel size, if it has one.
double cell_aspect(const TerminalSize& size);

// The arrangement that leaves the largest graph: the grids side by side or
// one above the other, the graph beside or below them. A definition's grids
// may have other shapes.
ScreenLayout screen_layout(int columns, int rows, double cell_aspect = DEFAULT_CELL_ASPECT, GridShape timing = {},
                           GridShape fuel = {});

// The layout and the grids' labels with a definition (nullptr: without):
// the widest cells, then the widest row labels, with which both grids fit;
// where none does, the grids as without a definition.
struct GridsLayout {
    ScreenLayout layout;
    GridAxes timing;
    GridAxes fuel;
};
GridsLayout grids_layout(const MapDefinition* definition, int columns, int rows,
                         double cell_aspect = DEFAULT_CELL_ASPECT);

// The graph's picture in a pane, below the pane's caption line: as wide as
// the pane, and as tall as fits but never taller than the 4:3 shape, so a
// wide flat pane still shows the curves at a readable size. 0 by 0 when the
// pane is too small to tell one curve from another.
BraillePicture graph_picture(const PaneRect& pane, double cell_aspect = DEFAULT_CELL_ASPECT);
