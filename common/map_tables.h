// The two tables of a map text file and the rules that fill them row by row.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr int TIMING_ROWS = 14;
constexpr int TIMING_COLUMNS = 15;
constexpr int FUEL_ROWS = 9;
constexpr int FUEL_COLUMNS = 9;

// One slot more than the longest row, so a line of too many values is told apart.
constexpr int MAX_MAP_VALUES = TIMING_COLUMNS + 1;

using TimingTable = std::array<std::array<std::int16_t, TIMING_COLUMNS>, TIMING_ROWS>;
using FuelTable = std::array<std::array<std::int16_t, FUEL_COLUMNS>, FUEL_ROWS>;
using MapValues = std::array<std::int16_t, MAX_MAP_VALUES>;

enum class RowKind {
    None,
    Timing,
    Fuel,
};

// The kind of a line from the count scan_map_values gave for it.
constexpr RowKind row_kind(int count)
{
    if (count == TIMING_COLUMNS)
        return RowKind::Timing;
    if (count == FUEL_COLUMNS)
        return RowKind::Fuel;
    return RowKind::None;
}

// Scans a line with max_count (10 or 16) and tells its kind; values gets what was scanned.
RowKind classify_map_line(std::string_view line, int max_count, MapValues& values);

// A table being filled: rows go in the order they were accepted.
template <typename Table>
struct TableFill {
    Table table {};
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

using TimingFill = TableFill<TimingTable>;
using FuelFill = TableFill<FuelTable>;
