// Bytes and values in units.
#include "unit_values.h"

#include <cmath>

double value_in_units(const TableDefinition& table, std::uint8_t byte)
{
    return byte * table.scale + table.offset;
}

UnitsByte byte_for_units(const TableDefinition& table, double value)
{
    double steps = (value - table.offset) / table.scale;
    if (!(steps >= -1))
        return {0x00, true};
    if (!(steps <= 256))
        return {0xFF, true};
    // A value typed as shown lands on a step up to the last bits; so does a half step.
    long nearest = std::lround(std::round(steps * 1e6) / 1e6);
    if (nearest < 0)
        return {0x00, true};
    if (nearest > 0xFF)
        return {0xFF, true};
    return {static_cast<std::uint8_t>(nearest), false};
}

UnitsByte scale_in_units(const TableDefinition& table, std::uint8_t byte, double percent)
{
    return byte_for_units(table, value_in_units(table, byte) * percent / 100);
}
