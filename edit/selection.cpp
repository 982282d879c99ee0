// Selection bounds.
#include "selection.h"

#include <algorithm>

namespace {

int clamp_to(int value, int count)
{
    // count must be at least 1, as std::clamp needs a lower bound that is not above the upper.
    return std::clamp(value, 0, count - 1);
}

}

Selection Selection::between(Cell anchor, Cell cursor)
{
    MapTable table = cursor.table;
    int rows = table_rows(table);
    int columns = table_columns(table);
    // Clamping comes before min and max, so an anchor from a larger table lands on the edge of the
    // cursor's table and first <= last holds.
    int anchor_row = clamp_to(anchor.row, rows);
    int anchor_column = clamp_to(anchor.column, columns);
    int cursor_row = clamp_to(cursor.row, rows);
    int cursor_column = clamp_to(cursor.column, columns);
    return {table, std::min(anchor_row, cursor_row), std::min(anchor_column, cursor_column),
            std::max(anchor_row, cursor_row), std::max(anchor_column, cursor_column)};
}

bool Selection::contains(Cell cell) const
{
    return cell.table == table && cell.row >= first_row && cell.row <= last_row && cell.column >= first_column
        && cell.column <= last_column;
}
