// Placing tables into the image and mirroring its top quarter.
#include "eprom_image.h"

#include <cstring>

namespace {

template <typename Table>
void place_table(EpromImage& image, std::size_t address, const Table& table)
{
    for (const auto& row : table) {
        for (std::int16_t value : row)
            image.bytes[address++] = image_byte(value);
    }
}

}

void place_timing_table(EpromImage& image, const TimingTable& table)
{
    place_table(image, TIMING_TABLE_ADDRESS, table);
}

void place_fuel_table(EpromImage& image, const FuelTable& table)
{
    place_table(image, FUEL_TABLE_ADDRESS, table);
}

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
        if (std::memcmp(image.bytes.data() + quarter, top, QUARTER_BYTES) != 0)
            return true;
    }
    return false;
}
