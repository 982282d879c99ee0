// A rectangle of cells in one table: what the block operations act on.
#pragma once

#include "map_cells.h"

// Inclusive bounds, first <= last; always inside its table. The corner the
// selection was started from is the screen's to keep.
struct Selection {
    MapTable table = MapTable::Timing;
    int first_row = 0;
    int first_column = 0;
    int last_row = 0;
    int last_column = 0;

    // The rectangle with the two cells as opposite corners, in either order.
    // The cursor's table wins; both are clamped into it.
    static Selection between(Cell anchor, Cell cursor);
    static Selection single(Cell cell) { return between(cell, cell); }

    int rows() const { return last_row - first_row + 1; }
    int columns() const { return last_column - first_column + 1; }
    bool contains(Cell cell) const;

    friend bool operator==(const Selection&, const Selection&) = default;
};

// Visits the selection's cells row by row, as for_each_cell visits a table's.
template <typename Visit>
constexpr void for_each_cell(const Selection& selection, Visit&& visit)
{
    for (int row = selection.first_row; row <= selection.last_row; ++row) {
        for (int column = selection.first_column; column <= selection.last_column; ++column)
            visit(Cell {selection.table, row, column});
    }
}
