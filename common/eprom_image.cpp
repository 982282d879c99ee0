// Placing tables into the image and mirroring its top quarter.
#include "eprom_image.h"

#include <cstring>

namespace {

// The id decides which cells are visited and where each value lands, so it must name the same map
// as the table passed with it.
template <typename Table>
void place_table(EpromImage& image, MapTable id, const Table& table)
{
    for_each_cell(id, [&](Cell cell) { image.bytes[cell_address(cell)] = image_byte(at(table, cell)); });
}

}

void place_timing_table(EpromImage& image, const TimingTable& table)
{
    place_table(image, MapTable::Timing, table);
}

void place_fuel_table(EpromImage& image, const FuelTable& table)
{
    place_table(image, MapTable::Fuel, table);
}

// Call this after the tables are placed: they lie in the top quarter, so a later change there
// would not reach the copies. The copies start at 0x000, 0x400 and 0x800, and the loop ends before
// the source at 0xC00, so memcpy never gets overlapping ranges.
void mirror_top_quarter(EpromImage& image)
{
    const std::uint8_t* top = image.bytes.data() + TOP_QUARTER;
    for (std::size_t quarter = 0; quarter < TOP_QUARTER; quarter += QUARTER_BYTES)
        std::memcpy(image.bytes.data() + quarter, top, QUARTER_BYTES);
}

bool lower_quarters_differ(const EpromImage& image)
{
    const std::uint8_t* top = image.bytes.data() + TOP_QUARTER;
    for (std::size_t quarter = 0; quarter < TOP_QUARTER; quarter += QUARTER_BYTES) {
        // One differing byte in one quarter is enough.
        if (std::memcmp(image.bytes.data() + quarter, top, QUARTER_BYTES) != 0)
            return true;
    }
    return false;
}
