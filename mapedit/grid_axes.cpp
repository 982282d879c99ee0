// Fitting breakpoints and values in units into the grid's cells.
#include "grid_axes.h"

#include <algorithm>

#include "unit_text.h"
#include "unit_values.h"

namespace {

// The widest label, or 2 for today's.
int widest(const std::vector<std::string>& texts)
{
    // Starting at 2 keeps the label column from narrowing when all the labels are single digits,
    // as with indexes 0 to 9.
    int width = 2;
    for (const std::string& text : texts)
        width = std::max(width, static_cast<int>(text.size()));
    return width;
}

std::vector<std::string> indexes(int count)
{
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(std::to_string(i));
    return texts;
}

// "Engine speed (x100 rpm)", the unit alone, or nothing.
std::string axis_words(const AxisDefinition& axis, long factor, bool named)
{
    std::string unit = factor_unit(axis.unit, factor);
    std::string name = named ? axis.name : "";
    // Also taken when a name was asked for but the axis has none, so the result can be empty;
    // grid_axes then puts a plain word in its place.
    if (name.empty())
        return unit;
    return unit.empty() ? name : name + " (" + unit + ")";
}

}

GridAxes grid_axes(const TableDefinition* defined, MapTable id, int cell_columns, int label_limit)
{
    GridAxes axes;
    // This return leaves the shape at its defaults and both axis lines empty; cell_columns and
    // label_limit play no part.
    if (!defined || !defined->given) {
        axes.row_labels = indexes(table_rows(id));
        axes.column_labels = indexes(table_columns(id));
        return axes;
    }
    const TableDefinition& table = *defined;
    axes.shape.cell_columns = cell_columns;
    // One more than the default, making room for the axis line between the title and the column
    // headers.
    axes.shape.header_rows = 3;
    // A factor of 1 stands for an axis without breakpoints, whose indexes are not divided. Each
    // axis gets its own factor, so rows may be shown in full while columns are divided.
    long row_factor = 1, column_factor = 1;
    if (table.rows.has_breakpoints()) {
        AxisLabels labels = axis_labels(table.rows, label_limit);
        axes.row_labels = labels.texts;
        row_factor = labels.factor;
    } else {
        axes.row_labels = indexes(table_rows(id));
    }
    if (table.columns.has_breakpoints()) {
        // One character of each cell is the blank before the value, so cells 6 wide leave 5 for a
        // header.
        AxisLabels labels = axis_labels(table.columns, cell_columns - 1);
        axes.column_labels = labels.texts;
        column_factor = labels.factor;
    } else {
        axes.column_labels = indexes(table_columns(id));
    }
    // Measured from the finished labels rather than taken from label_limit, so short labels give
    // their spare columns back to the grid.
    axes.shape.label_columns = widest(axes.row_labels);
    // Rows' unit at the left over their labels; the columns' name and unit over the headers.
    std::string rows = axis_words(table.rows, row_factor, false);
    std::string columns = axis_words(table.columns, column_factor, true);
    if (rows.empty())
        rows = "row";
    if (columns.empty())
        columns = "column";
    axes.axis_line = rows + " \\ " + columns;
    std::string column_unit = axis_words(table.columns, column_factor, false);
    // Built from the same row text and column factor as the long line, so both state the same
    // division; only the columns' name is dropped.
    axes.short_axis_line = rows + " \\ " + (column_unit.empty() ? "column" : column_unit);
    return axes;
}

std::string fitted_value_text(const TableDefinition& table, std::uint8_t byte, int width)
{
    double value = value_in_units(table, byte);
    // Decimals go one at a time until the text fits: 12.34 at width 4 is too long with two
    // decimals and is returned as "12.3". The pass with 0 decimals is the last try.
    for (int decimals = unit_decimals(table); decimals >= 0; --decimals) {
        std::string text = units_text(value, decimals);
        if (static_cast<int>(text.size()) <= width)
            return text;
    }
    // Hashes fill the width because cut digits would read as a different number. A negative width
    // must become 0 before the cast, or it would turn into a huge length.
    return std::string(static_cast<std::size_t>(std::max(width, 0)), '#');
}

std::string axis_status(const AxisDefinition& axis, int index, const char* index_word)
{
    std::string place = axis_place_text(axis, index, index_word);
    return axis.name.empty() ? place : axis.name + " " + place;
}
