// Values in units in the editor.
#include "editor_units.h"

#include <cstdlib>

#include "grid_axes.h"
#include "hex_format.h"
#include "unit_text.h"
#include "unit_values.h"

// Bridges a table's definition and the editor: a cell and its byte become status text in units, a
// percentage becomes an edit operation, and typed text becomes a number. The functions keep no
// state between calls. A table without a definition gets no status text and an ordinary byte
// scale.
std::optional<std::string> units_status(const TableDefinition& table, Cell c, std::uint8_t byte)
{
    if (!table.given)
        return std::nullopt;
    std::string hex = hex_text(byte).c_str();
    return axis_status(table.columns, c.column, "column") + ", " + axis_status(table.rows, c.row, "row") + "  " + hex
         + " = " + with_unit(value_text(table, byte), table.unit);
}

EditOperation scale_operation(const TableDefinition& table, double percent)
{
    if (!table.scaled)
        return EditOperation::scale(percent);
    // Dividing by the scale turns an offset in units into one in byte steps: an offset of -40 with
    // a scale of 0.5 passes -80.
    return EditOperation::scale(percent, table.offset / table.scale);
}

std::optional<double> parse_decimal(std::string_view text)
{
    std::string number(text);
    if (number.empty() || number.size() > 16)
        return std::nullopt;
    // A sign, digits and one point: strtod would take "1e2", "inf" or hex.
    bool digits = false, point = false;
    for (std::size_t i = 0; i < number.size(); ++i) {
        char ch = number[i];
        if ((ch == '-' || ch == '+') && i == 0)
            continue;
        // A second point fails this test and falls through to the rejection, so "1.2.3" gives
        // nullopt.
        if (ch == '.' && !point)
            point = true;
        else if (ch >= '0' && ch <= '9')
            digits = true;
        else
            return std::nullopt;
    }
    // "-", "." and "+." pass the loop, yet hold no number.
    if (!digits)
        return std::nullopt;
    return std::strtod(number.c_str(), nullptr);
}
