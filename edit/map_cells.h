// The cells of the two tables as the editor addresses them, and the two forms
// of their values: as the file reads (int16) and as the image gets them (a byte).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "eprom_image.h"
#include "map_tables.h"

enum class TableId : std::uint8_t {
    Timing,
    Fuel,
};

constexpr int table_rows(TableId table)
{
    return table == TableId::Timing ? TIMING_ROWS : FUEL_ROWS;
}

constexpr int table_columns(TableId table)
{
    return table == TableId::Timing ? TIMING_COLUMNS : FUEL_COLUMNS;
}

// Rows and columns count from 0, as the tables hold them.
struct Cell {
    TableId table = TableId::Timing;
    int row = 0;
    int column = 0;

    friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

// The cell's address in the image: the tables lie there row after row.
std::size_t cell_address(Cell cell);

// Both tables as the merge programs read them: each value as scanned, -15 to 255.
struct MapTables {
    TimingTable timing {};
    FuelTable fuel {};

    std::int16_t value(Cell cell) const;
    void set_value(Cell cell, std::int16_t value);

    friend bool operator==(const MapTables&, const MapTables&) = default;
};

using TimingBytes = std::array<std::array<std::uint8_t, TIMING_COLUMNS>, TIMING_ROWS>;
using FuelBytes = std::array<std::array<std::uint8_t, FUEL_COLUMNS>, FUEL_ROWS>;

// The editor's values: the bytes the image gets. Every edit works on these, so
// a value never leaves 00..FF and a file's -1 is edited as the FF it puts in
// the image (one more clamps at FF instead of wrapping to 00).
struct MapBytes {
    TimingBytes timing {};
    FuelBytes fuel {};

    std::uint8_t get(Cell cell) const;
    void set(Cell cell, std::uint8_t value);

    friend bool operator==(const MapBytes&, const MapBytes&) = default;
};

MapBytes bytes_of(const MapTables& tables);

// The tables a file reads as once bytes are written into a file that read as
// opened: a cell whose byte is still the opened one keeps its opened value (and
// its written form, such as -1 or 0x0a), any other cell the byte itself.
MapTables tables_with(const MapBytes& bytes, const MapTables& opened);
