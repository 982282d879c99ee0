// A grid's labels and widths from a definition: breakpoints as row labels and
// column headers, the axes named above them, values in units in the cells.
// Without a definition the grid is as it always was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map_definition.h"
#include "map_table.h"

// Character cells of a grid's parts: the row labels, each value with the
// blank before it, and the lines above the rows (title, axes, headers).
struct GridShape {
    int label_columns = 2;
    int cell_columns = 3;
    int header_rows = 2;

    friend bool operator==(const GridShape&, const GridShape&) = default;
};

struct GridAxes {
    GridShape shape;
    // "kPa \ Engine speed (rpm)": the rows' unit, then the columns' axis; empty without a definition.
    std::string axis_line;
    std::string short_axis_line; // where that is too wide: "kPa \ rpm"
    std::vector<std::string> row_labels;    // at most shape.label_columns wide
    std::vector<std::string> column_labels; // at most shape.cell_columns - 1 wide
};

// The widest cells tried first; the screen takes the widest that fits.
constexpr int WIDEST_GRID_CELL = 6;

// The labels of the table's grid with cells cell_columns wide (3 and up) and
// row labels of about label_limit characters: breakpoints in full where they
// fit, else all divided by one power of ten (said in the axis line, "x100
// rpm"), else each shortened. Without a table (nullptr, or one the
// definition leaves out) today's indexes and shape, whatever the widths.
GridAxes grid_axes(const TableDefinition* table, MapTable id, int cell_columns, int label_limit);

// A cell's value in units within width characters: with the table's
// decimals where they fit, with fewer, else whole; "##" where even that is too wide.
std::string fitted_value_text(const TableDefinition& table, std::uint8_t byte, int width);

// "Engine speed 4100 rpm": the axis's name (if any) and the cell's place on
// it, its breakpoint and unit or the index word and index ("row 3").
std::string axis_status(const AxisDefinition& axis, int index, const char* index_word);
