// Cell by cell and byte by byte comparison.
#include "map_compare.h"

namespace {

// Differences are gathered into fixed-size lists that are filled in order and returned by value.
// One pair of templates walks a table's cells, once for differing bytes and once for values no
// byte can hold, and the public table functions merely pick the table. Images are also scanned
// address by address outside the tables. compare_map_sources runs all of it and fills one result.
template <typename Table>
TableChanges compare_tables(MapTable id, const Table& a, const Table& b)
{
    TableChanges changes;
    for_each_cell(id, [&](Cell cell) {
        // Two values that differ as written but give the same image byte are not listed here;
        // odd_values is what shows them.
        std::uint8_t byte_a = image_byte(at(a, cell)), byte_b = image_byte(at(b, cell));
        if (byte_a != byte_b)
            changes.entries[static_cast<std::size_t>(changes.count++)] = {
                cell.row, cell.column, static_cast<std::uint16_t>(cell_address(cell)), byte_a, byte_b};
    });
    return changes;
}

template <typename Table>
OddValues odd_values(MapTable id, const Table& table)
{
    OddValues odd;
    for_each_cell(id, [&](Cell cell) {
        if (!fits_byte(at(table, cell)))
            odd.entries[static_cast<std::size_t>(odd.count++)] = {cell.row, cell.column, at(table, cell)};
    });
    return odd;
}

template <typename Fill>
void compare_fills(const Fill& a, const Fill& b, TableComparison<Fill>& comparison)
{
    // A result used before is cleared first, so the early return leaves no changes from an earlier
    // comparison.
    comparison = {};
    comparison.rows_a = a.rows;
    comparison.rows_b = b.rows;
    if (!comparison.compared())
        return;
    comparison.changes = compare_tables(Fill::id, a.table, b.table);
    comparison.odd_a = odd_values(Fill::id, a.table);
    comparison.odd_b = odd_values(Fill::id, b.table);
}

}

TableChanges compare_timing_tables(const TimingTable& a, const TimingTable& b)
{
    return compare_tables(MapTable::Timing, a, b);
}

TableChanges compare_fuel_tables(const FuelTable& a, const FuelTable& b)
{
    return compare_tables(MapTable::Fuel, a, b);
}

OddValues values_outside_bytes(const TimingTable& table)
{
    return odd_values(MapTable::Timing, table);
}

OddValues values_outside_bytes(const FuelTable& table)
{
    return odd_values(MapTable::Fuel, table);
}

AddressRanges differing_ranges_outside_tables(const EpromImage& a, const EpromImage& b)
{
    AddressRanges ranges;
    // True while the address just before was a listed difference, so the next one extends that
    // range instead of starting another.
    bool open = false;
    for (std::size_t address = 0; address < EPROM_BYTES; ++address) {
        bool differs = !in_tables(address) && a.bytes[address] != b.bytes[address];
        // The 0 is replaced at once by the next statement, which moves last on with each differing
        // byte. Differences at 5, 6 and 8 give the ranges 5 to 6 and 8 to 8.
        if (differs && !open)
            ranges.ranges[static_cast<std::size_t>(ranges.count++)] = {static_cast<std::uint16_t>(address), 0};
        if (differs)
            ranges.ranges[static_cast<std::size_t>(ranges.count - 1)].last = static_cast<std::uint16_t>(address);
        // An address inside a table counts as no difference, so a run also ends where a table
        // begins.
        open = differs;
    }
    return ranges;
}

std::optional<MapTable> table_copy_holding(const AddressRange& range)
{
    // A range already in the top quarter is no copy, and one that crosses a quarter boundary lies
    // in no single copy.
    if (range.first >= TOP_QUARTER || range.first / QUARTER_BYTES != range.last / QUARTER_BYTES)
        return std::nullopt;
    // Moves the range to the same offsets in the top quarter, where the table spans are defined:
    // QUARTER_BYTES + 5 becomes TOP_QUARTER + 5.
    AddressRange in_top = {static_cast<std::uint16_t>(range.first % QUARTER_BYTES + TOP_QUARTER),
                           static_cast<std::uint16_t>(range.last % QUARTER_BYTES + TOP_QUARTER)};
    for (MapTable table : MAP_TABLES) {
        if (table_span(table).holds(in_top))
            return table;
    }
    return std::nullopt;
}

void compare_map_sources(const MapSource& a, const MapSource& b, MapComparison& comparison)
{
    compare_fills(a.timing, b.timing, comparison.timing);
    compare_fills(a.fuel, b.fuel, comparison.fuel);
    comparison.images = a.kind == SourceKind::Image && b.kind == SourceKind::Image;
    comparison.lower_quarters_differ_a = comparison.images && lower_quarters_differ(a.image);
    comparison.lower_quarters_differ_b = comparison.images && lower_quarters_differ(b.image);
    // Without two images the list is emptied, so that ranges from an earlier use don't count in
    // differs().
    comparison.outside_tables = comparison.images ? differing_ranges_outside_tables(a.image, b.image) : AddressRanges {};
}
