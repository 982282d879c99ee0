// Where the two grids, the graph pane and the status line go in a window.
#pragma once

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

constexpr int grid_columns(int table_columns)
{
    return GRID_LABEL_COLUMNS + GRID_CELL_COLUMNS * table_columns;
}

constexpr int grid_rows(int table_rows)
{
    return GRID_HEADER_ROWS + table_rows;
}

struct ScreenLayout {
    bool fits;      // false: the window cannot hold both grids and the status line
    PaneRect timing;
    PaneRect fuel;
    PaneRect graph; // 0 by 0 when no graph fits
    int status_row;
};

// The arrangement that leaves the largest graph: the grids side by side or
// one above the other, the graph beside or below them.
ScreenLayout screen_layout(int columns, int rows);
