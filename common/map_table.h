// Which of the two tables: its rows, its columns and where it lies in the
// image, and the one way to visit its cells. Every program asks these here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int TIMING_ROWS = 14;
constexpr int TIMING_COLUMNS = 15;
constexpr int FUEL_ROWS = 9;
constexpr int FUEL_COLUMNS = 9;

enum class MapTable : std::uint8_t {
    Timing,
    Fuel,
};

// In the order the file and the image hold them.
constexpr std::array<MapTable, 2> MAP_TABLES = {MapTable::Timing, MapTable::Fuel};

constexpr int table_rows(MapTable table)
{
    return table == MapTable::Timing ? TIMING_ROWS : FUEL_ROWS;
}

constexpr int table_columns(MapTable table)
{
    return table == MapTable::Timing ? TIMING_COLUMNS : FUEL_COLUMNS;
}

constexpr int table_cells(MapTable table)
{
    return table_rows(table) * table_columns(table);
}

// Lower case, as a sentence names it.
constexpr const char* table_name(MapTable table)
{
    return table == MapTable::Timing ? "timing" : "fuel";
}

// Capitalised, as a heading names it.
constexpr const char* table_title(MapTable table)
{
    return table == MapTable::Timing ? "Timing" : "Fuel";
}

// An inclusive range of image addresses.
struct AddressRange {
    std::uint16_t first;
    std::uint16_t last;

    constexpr std::size_t size() const { return std::size_t(last) - first + 1; }
    constexpr bool holds(std::size_t address) const { return address >= first && address <= last; }
    constexpr bool holds(const AddressRange& range) const { return holds(range.first) && holds(range.last); }
};

// The bytes the table takes in the top quarter of the image, row after row.
constexpr AddressRange table_span(MapTable table)
{
    std::uint16_t first = table == MapTable::Timing ? 0x0C1A : 0x0EB8;
    return {first, static_cast<std::uint16_t>(first + table_cells(table) - 1)};
}

static_assert(table_span(MapTable::Timing).last == 0x0CEB);
static_assert(table_span(MapTable::Fuel).last == 0x0F08);

// Rows and columns count from 0, as the tables hold them.
struct Cell {
    MapTable table = MapTable::Timing;
    int row = 0;
    int column = 0;

    friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

// The cell's address in the image.
constexpr std::size_t cell_address(Cell cell)
{
    return table_span(cell.table).first + static_cast<std::size_t>(cell.row * table_columns(cell.table) + cell.column);
}

// The cell's slot in a table of values or bytes held row by row.
template <typename Grid>
constexpr auto& at(Grid& grid, Cell cell)
{
    return grid[static_cast<std::size_t>(cell.row)][static_cast<std::size_t>(cell.column)];
}

// Visits the table's cells row by row, in the order of their addresses.
template <typename Visit>
constexpr void for_each_cell(MapTable table, Visit&& visit)
{
    for (int row = 0; row < table_rows(table); ++row) {
        for (int column = 0; column < table_columns(table); ++column)
            visit(Cell {table, row, column});
    }
}

// Visits both tables' cells, timing first.
template <typename Visit>
constexpr void for_every_cell(Visit&& visit)
{
    for (MapTable table : MAP_TABLES)
        for_each_cell(table, visit);
}
