// Cell addressing and the two forms of a value.
#include "map_cells.h"

#include "eprom_image.h"

namespace {

std::size_t index(int i)
{
    return static_cast<std::size_t>(i);
}

template <typename Table>
auto& at(Table& table, Cell cell)
{
    return table[index(cell.row)][index(cell.column)];
}

// The cell's slot in a pair of tables, values or bytes alike.
template <typename Tables>
auto& slot(Tables& tables, Cell cell)
{
    return cell.table == TableId::Timing ? at(tables.timing, cell) : at(tables.fuel, cell);
}

}

std::size_t cell_address(Cell cell)
{
    std::size_t base = cell.table == TableId::Timing ? TIMING_TABLE_ADDRESS : FUEL_TABLE_ADDRESS;
    return base + index(cell.row * table_columns(cell.table) + cell.column);
}

std::int16_t MapTables::value(Cell cell) const
{
    return slot(*this, cell);
}

void MapTables::set_value(Cell cell, std::int16_t value)
{
    slot(*this, cell) = value;
}

std::uint8_t MapBytes::get(Cell cell) const
{
    return slot(*this, cell);
}

void MapBytes::set(Cell cell, std::uint8_t value)
{
    slot(*this, cell) = value;
}

namespace {

template <typename Bytes, typename Table>
void fill_bytes(Bytes& bytes, const Table& table)
{
    for (std::size_t r = 0; r < table.size(); ++r)
        for (std::size_t c = 0; c < table[r].size(); ++c)
            bytes[r][c] = image_byte(table[r][c]);
}

template <typename Table, typename Bytes>
void fill_values(Table& table, const Bytes& bytes, const Table& opened)
{
    for (std::size_t r = 0; r < table.size(); ++r)
        for (std::size_t c = 0; c < table[r].size(); ++c)
            table[r][c] = bytes[r][c] == image_byte(opened[r][c]) ? opened[r][c] : bytes[r][c];
}

}

MapBytes bytes_of(const MapTables& tables)
{
    MapBytes bytes;
    fill_bytes(bytes.timing, tables.timing);
    fill_bytes(bytes.fuel, tables.fuel);
    return bytes;
}

MapTables tables_with(const MapBytes& bytes, const MapTables& opened)
{
    MapTables tables;
    fill_values(tables.timing, bytes.timing, opened.timing);
    fill_values(tables.fuel, bytes.fuel, opened.fuel);
    return tables;
}
