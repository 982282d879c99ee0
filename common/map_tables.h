// The two tables of a map text file and the rules that fill them row by row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "map_table.h"

// One slot more than the longest row, so a line of too many values is told apart.
constexpr int MAX_MAP_VALUES = TIMING_COLUMNS + 1;

// A table's cells held row by row, as values or as bytes.
template <typename Value, MapTable Table>
using TableGrid = std::array<std::array<Value, table_columns(Table)>, table_rows(Table)>;

using TimingTable = TableGrid<std::int16_t, MapTable::Timing>;
using FuelTable = TableGrid<std::int16_t, MapTable::Fuel>;
using MapValues = std::array<std::int16_t, MAX_MAP_VALUES>;

// The table whose row a line is, from the count scan_map_values gave for it;
// none for a line of any other count.
constexpr std::optional<MapTable> row_table(int count)
{
    if (count == TIMING_COLUMNS)
        return MapTable::Timing;
    if (count == FUEL_COLUMNS)
        return MapTable::Fuel;
    return std::nullopt;
}

// Scans a line with max_count (10 or 16) and tells whose row it is; values gets what was scanned.
std::optional<MapTable> classify_map_line(std::string_view line, int max_count, MapValues& values);

// A table being filled: rows go in the order they were accepted.
template <MapTable Table>
struct TableFill {
    static constexpr MapTable id = Table;
    TableGrid<std::int16_t, Table> table {};
    int rows = 0;

    bool full() const { return rows == static_cast<int>(table.size()); }

    // Stores the row as the next one; a row met when the table is full is passed over.
    void store(const MapValues& values)
    {
        if (full())
            return;
        auto& row = table[static_cast<std::size_t>(rows++)];
        for (std::size_t c = 0; c < row.size(); ++c)
            row[c] = values[c];
    }
};

using TimingFill = TableFill<MapTable::Timing>;
using FuelFill = TableFill<MapTable::Fuel>;
