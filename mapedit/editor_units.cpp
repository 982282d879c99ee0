// Values in units in the editor.
#include "editor_units.h"

#include <cstdlib>

#include "grid_axes.h"
#include "hex_format.h"
#include "unit_text.h"
#include "unit_values.h"

bool shows_units(const EditorState& state, MapTable table)
{
    return state.units && state.definition.table(table).given;
}

std::string shown_cell_text(const EditorState& state, Cell cell, int width)
{
    std::string text = cell_text(state, cell); // the mark or sign, and two characters
    bool value_shown = !reference_byte(state, cell) || state.view == CellView::Values;
    if (shows_units(state, cell.table) && value_shown) {
        std::string value = fitted_value_text(state.definition.table(cell.table), state.session.byte(cell), width - 1);
        text = text.substr(0, 1) + value;
    }
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::optional<std::string> units_status(const EditorState& state)
{
    const Cell& c = state.cursor;
    const TableDefinition& table = state.definition.table(c.table);
    if (!table.given)
        return std::nullopt;
    std::uint8_t byte = state.session.byte(c);
    std::string hex = hex_text(byte).c_str();
    return axis_status(table.columns, c.column, "column") + ", " + axis_status(table.rows, c.row, "row") + "  " + hex
         + " = " + with_unit(value_text(table, byte), table.unit);
}

EditOperation scale_operation(const EditorState& state, double percent)
{
    const TableDefinition& table = state.definition.table(state.cursor.table);
    if (!table.scaled)
        return EditOperation::scale(percent);
    return EditOperation::scale(percent, table.offset / table.scale);
}

std::optional<double> parse_units_value(std::string_view text)
{
    std::string copy(text);
    if (copy.empty() || copy.size() > 16)
        return std::nullopt;
    // A sign, digits and one point: strtod would take "1e2", "inf" or hex.
    bool digits = false, point = false;
    for (std::size_t i = 0; i < copy.size(); ++i) {
        char ch = copy[i];
        if ((ch == '-' || ch == '+') && i == 0)
            continue;
        if (ch == '.' && !point)
            point = true;
        else if (ch >= '0' && ch <= '9')
            digits = true;
        else
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    return std::strtod(copy.c_str(), nullptr);
}

void set_in_units(EditorState& state, const std::string& typed)
{
    const TableDefinition& table = state.definition.table(state.cursor.table);
    std::optional<double> value = parse_units_value(typed);
    if (!value) {
        state.message = "Not a value in " + (table.unit.empty() ? std::string("units") : table.unit) + ": " + typed;
        return;
    }
    UnitsByte nearest = byte_for_units(table, *value);
    std::string hex = hex_text(nearest.byte).c_str();
    const EditStep& step = state.session.edit(active_selection(state), EditOperation::set(nearest.byte));
    std::string shown = with_unit(value_text(table, nearest.byte), table.unit);
    state.message = "Set to " + hex + " = " + shown
                  + (step.empty() ? ": nothing changed" : ": " + std::to_string(step.size()) + (step.size() == 1 ? " cell" : " cells") + " changed");
    if (nearest.clamped)
        state.message += ", " + typed + " lies beyond " + (nearest.byte == 0 ? "00" : "FF");
}
