// Cell by cell and byte by byte comparison.
#include "map_compare.h"

namespace {

template <typename Table>
TableChanges compare_tables(const Table& a, const Table& b, std::size_t address)
{
    TableChanges changes;
    for (std::size_t r = 0; r < a.size(); ++r) {
        for (std::size_t c = 0; c < a[r].size(); ++c, ++address) {
            std::uint8_t byte_a = image_byte(a[r][c]), byte_b = image_byte(b[r][c]);
            if (byte_a != byte_b)
                changes.entries[static_cast<std::size_t>(changes.count++)] = {
                    static_cast<int>(r), static_cast<int>(c), static_cast<std::uint16_t>(address), byte_a, byte_b};
        }
    }
    return changes;
}

template <typename Table>
OddValues odd_values(const Table& table)
{
    OddValues odd;
    for (std::size_t r = 0; r < table.size(); ++r) {
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            if (!fits_byte(table[r][c]))
                odd.entries[static_cast<std::size_t>(odd.count++)] = {static_cast<int>(r), static_cast<int>(c), table[r][c]};
        }
    }
    return odd;
}

template <typename Fill>
void compare_fills(const Fill& a, const Fill& b, std::size_t address, TableComparison<Fill>& comparison)
{
    comparison = {};
    comparison.rows_a = a.rows;
    comparison.rows_b = b.rows;
    if (!comparison.compared())
        return;
    comparison.changes = compare_tables(a.table, b.table, address);
    comparison.odd_a = odd_values(a.table);
    comparison.odd_b = odd_values(b.table);
}

}

TableChanges compare_timing_tables(const TimingTable& a, const TimingTable& b)
{
    return compare_tables(a, b, TIMING_TABLE_ADDRESS);
}

TableChanges compare_fuel_tables(const FuelTable& a, const FuelTable& b)
{
    return compare_tables(a, b, FUEL_TABLE_ADDRESS);
}

OddValues values_outside_bytes(const TimingTable& table)
{
    return odd_values(table);
}

OddValues values_outside_bytes(const FuelTable& table)
{
    return odd_values(table);
}

AddressRanges differing_ranges_outside_tables(const EpromImage& a, const EpromImage& b)
{
    AddressRanges ranges;
    bool open = false;
    for (std::size_t address = 0; address < EPROM_BYTES; ++address) {
        bool differs = !in_tables(address) && a.bytes[address] != b.bytes[address];
        if (differs && !open)
            ranges.ranges[static_cast<std::size_t>(ranges.count++)] = {static_cast<std::uint16_t>(address), 0};
        if (differs)
            ranges.ranges[static_cast<std::size_t>(ranges.count - 1)].last = static_cast<std::uint16_t>(address);
        open = differs;
    }
    return ranges;
}

TableCopy table_copy_holding(const AddressRange& range)
{
    if (range.first >= TOP_QUARTER || range.first / QUARTER_BYTES != range.last / QUARTER_BYTES)
        return TableCopy::None;
    std::size_t first = range.first % QUARTER_BYTES + TOP_QUARTER, last = range.last % QUARTER_BYTES + TOP_QUARTER;
    auto holds = [&](std::size_t address, std::size_t size) { return first >= address && last < address + size; };
    if (holds(TIMING_TABLE_ADDRESS, TIMING_ROWS * TIMING_COLUMNS))
        return TableCopy::Timing;
    if (holds(FUEL_TABLE_ADDRESS, FUEL_ROWS * FUEL_COLUMNS))
        return TableCopy::Fuel;
    return TableCopy::None;
}

void compare_map_sources(const MapSource& a, const MapSource& b, MapComparison& comparison)
{
    compare_fills(a.timing, b.timing, TIMING_TABLE_ADDRESS, comparison.timing);
    compare_fills(a.fuel, b.fuel, FUEL_TABLE_ADDRESS, comparison.fuel);
    comparison.images = a.kind == SourceKind::Image && b.kind == SourceKind::Image;
    comparison.lower_quarters_differ_a = comparison.images && lower_quarters_differ(a.image);
    comparison.lower_quarters_differ_b = comparison.images && lower_quarters_differ(b.image);
    comparison.outside_tables = comparison.images ? differing_ranges_outside_tables(a.image, b.image) : AddressRanges {};
}
