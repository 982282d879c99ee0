// From a byte to the value in units and back: shown = byte x scale + offset.
#pragma once

#include <cstdint>

#include "map_definition.h"

// The value in units of a byte as the image holds it (a -1 in the file is FF).
double value_in_units(const TableDefinition& table, std::uint8_t byte);

// The nearest byte to a value in units; a value beyond 00 or FF gets that
// end, and clamped says so.
struct UnitsByte {
    std::uint8_t byte = 0;
    bool clamped = false;
};
UnitsByte byte_for_units(const TableDefinition& table, double value);

// The byte nearest to percent of the byte's value in units (105: 5 % more),
// so an offset is scaled with the rest of the value, not left out.
UnitsByte scale_in_units(const TableDefinition& table, std::uint8_t byte, double percent);
