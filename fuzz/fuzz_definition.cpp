// The definition reader over any bytes: it never ends the run, and what it
// accepts holds its promises (breakpoint counts and order, a scale that is
// not 0, every byte's value in units readable back to that byte).
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "definition_reader.h"
#include "map_tables.h"
#include "unit_text.h"
#include "unit_values.h"

static void check(bool condition)
{
    if (!condition)
        std::abort();
}

static void check_axis(const AxisDefinition& axis, int count)
{
    if (!axis.has_breakpoints())
        return;
    check(static_cast<int>(axis.values.size()) == count);
    bool rising = axis.values[1] > axis.values[0];
    for (std::size_t i = 1; i < axis.values.size(); ++i)
        check(axis.values[i] != axis.values[i - 1] && (axis.values[i] > axis.values[i - 1]) == rising);
    for (int width = 1; width <= 6; ++width) {
        AxisLabels labels = axis_labels(axis, width);
        check(static_cast<int>(labels.texts.size()) == count && labels.factor >= 1);
    }
}

static void check_table(const TableDefinition& table, int rows, int columns)
{
    check(table.scale != 0 && std::isfinite(table.scale) && std::isfinite(table.offset));
    check_axis(table.rows, rows);
    check_axis(table.columns, columns);
    for (int byte = 0; byte <= 0xFF; ++byte) {
        auto b = static_cast<std::uint8_t>(byte);
        check(!value_text(table, b).empty());
        // Below a thousandth a step is lost in the shown value and in the bits.
        if (std::fabs(table.scale) >= 0.001) {
            UnitsByte back = byte_for_units(table, value_in_units(table, b));
            check(back.byte == b && !back.clamped);
        }
        scale_in_units(table, b, 105);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    MapDefinition definition;
    Failure failure = parse_definition(text, "fuzz.toml", definition);
    if (failure.failed()) {
        check(failure.code == 22 && failure.message.starts_with("fuzz.toml:"));
        return 0;
    }
    check_table(definition.timing, TIMING_ROWS, TIMING_COLUMNS);
    check_table(definition.fuel, FUEL_ROWS, FUEL_COLUMNS);
    return 0;
}
