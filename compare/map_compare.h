// Two maps compared cell by cell, and two images byte by byte around the
// tables: data in, differences out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "eprom_image.h"
#include "map_source.h"
#include "map_tables.h"

constexpr bool fits_byte(std::int16_t value)
{
    return value >= 0 && value <= 0xFF;
}

constexpr int MAX_TABLE_CELLS = table_cells(MapTable::Timing);

// Rows and columns count from 0; address is the cell's place in the EPROM.
struct CellChange {
    int row;
    int column;
    std::uint16_t address;
    std::uint8_t a;
    std::uint8_t b;

    constexpr int difference() const { return int(b) - int(a); }
};

struct CellValue {
    int row;
    int column;
    std::int16_t value;
};

// Up to one entry per cell of a table, row by row.
template <typename Entry>
struct CellList {
    int count = 0;
    std::array<Entry, MAX_TABLE_CELLS> entries;

    std::span<const Entry> list() const { return {entries.data(), static_cast<std::size_t>(count)}; }
};

using TableChanges = CellList<CellChange>;
using OddValues = CellList<CellValue>;

// The cells whose bytes differ, each value taken as image_byte takes it.
TableChanges compare_timing_tables(const TimingTable& a, const TimingTable& b);
TableChanges compare_fuel_tables(const FuelTable& a, const FuelTable& b);

// The cells whose values an image cannot hold as they are.
OddValues values_outside_bytes(const TimingTable& table);
OddValues values_outside_bytes(const FuelTable& table);

// Differing bytes alternate with equal ones at most, in each of the three
// stretches around the tables.
constexpr std::size_t MAX_ADDRESS_RANGES = EPROM_BYTES / 2 + 2;

struct AddressRanges {
    int count = 0;
    std::array<AddressRange, MAX_ADDRESS_RANGES> ranges;

    std::span<const AddressRange> list() const { return {ranges.data(), static_cast<std::size_t>(count)}; }
};

// Whether address lies in the timing or the fuel table of the top quarter.
constexpr bool in_tables(std::size_t address)
{
    return table_span(MapTable::Timing).holds(address) || table_span(MapTable::Fuel).holds(address);
}

// The longest runs of consecutive addresses outside the tables whose bytes differ, in order.
AddressRanges differing_ranges_outside_tables(const EpromImage& a, const EpromImage& b);

// The table whose copy in a lower quarter (where a merge mirrors the top one)
// holds the whole range, if one does.
std::optional<MapTable> table_copy_holding(const AddressRange& range);

// One table of A against the same table of B. Only tables complete in both
// are compared; otherwise changes is empty.
template <typename Fill>
struct TableComparison {
    int rows_a = 0;  // rows A holds of the table
    int rows_b = 0;
    TableChanges changes;
    OddValues odd_a; // values compared as their image bytes
    OddValues odd_b;

    bool compared() const { return rows_a == rows_b && rows_a == rows; }
    // A table one side holds and the other does not counts as a difference.
    bool differs() const { return changes.count > 0 || (rows_a == rows) != (rows_b == rows); }

    static constexpr int rows = table_rows(Fill::id);
    static constexpr int cells = table_cells(Fill::id);
};

struct MapComparison {
    TableComparison<TimingFill> timing;
    TableComparison<FuelFill> fuel;
    // Filled when both sides are images.
    bool images = false;
    bool lower_quarters_differ_a = false;
    bool lower_quarters_differ_b = false;
    AddressRanges outside_tables;

    bool differs() const { return timing.differs() || fuel.differs() || outside_tables.count > 0; }
};

// Everything mapdiff reports of A against B.
void compare_map_sources(const MapSource& a, const MapSource& b, MapComparison& comparison);
