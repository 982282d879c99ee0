// The two forms of the tables' values: as the file reads (int16) and as the
// image gets them (a byte).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "eprom_image.h"
#include "map_tables.h"

// Both tables as the merge programs read them: each value as scanned, -15 to 255.
struct MapTables {
    TimingTable timing {};
    FuelTable fuel {};

    std::int16_t value(Cell cell) const;
    void set_value(Cell cell, std::int16_t value);

    friend bool operator==(const MapTables&, const MapTables&) = default;
};

using TimingBytes = TableGrid<std::uint8_t, MapTable::Timing>;
using FuelBytes = TableGrid<std::uint8_t, MapTable::Fuel>;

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

// The bytes as values, each 0 to 255: what the grids show and the graph draws.
MapTables values_of(const MapBytes& bytes);

// The tables a file reads as once bytes are written into a file that read as
// opened: a cell whose byte is still the opened one keeps its opened value (and
// its written form, such as -1 or 0x0a), any other cell the byte itself.
MapTables tables_with(const MapBytes& bytes, const MapTables& opened);
