// The two forms of a value.
#include "map_cells.h"

#include "eprom_image.h"

namespace {

// The cell's slot in a pair of tables, values or bytes alike.
template <typename Tables>
auto& slot(Tables& tables, Cell cell)
{
    // Yields a reference, const when tables is const, so the same function serves reading and
    // writing. Both grids must hold the same element type for the two branches to agree.
    return cell.table == MapTable::Timing ? at(tables.timing, cell) : at(tables.fuel, cell);
}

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

MapBytes bytes_of(const MapTables& tables)
{
    MapBytes bytes;
    for_every_cell([&](Cell cell) { bytes.set(cell, image_byte(tables.value(cell))); });
    return bytes;
}

MapTables values_of(const MapBytes& bytes)
{
    MapTables tables;
    // Not the inverse of bytes_of: a -1 stored as FF comes back as 255.
    for_every_cell([&](Cell cell) { tables.set_value(cell, bytes.get(cell)); });
    return tables;
}

MapTables tables_with(const MapBytes& bytes, const MapTables& opened)
{
    MapTables tables;
    for_every_cell([&](Cell cell) {
        std::int16_t value = opened.value(cell);
        // With an opened -1, byte FF keeps -1 and byte 0A gives 10; a cell edited and then set
        // back to FF reads -1 again.
        tables.set_value(cell, bytes.get(cell) == image_byte(value) ? value : bytes.get(cell));
    });
    return tables;
}
