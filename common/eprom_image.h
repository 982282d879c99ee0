// The 4 KB EPROM image, the two tables placed in it and the mirroring.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "map_tables.h"

constexpr std::size_t EPROM_BYTES = 4096;
constexpr std::size_t QUARTER_BYTES = EPROM_BYTES / 4;
constexpr std::size_t TOP_QUARTER = 3 * QUARTER_BYTES;

static_assert(table_span(MapTable::Timing).first >= TOP_QUARTER && table_span(MapTable::Fuel).last < EPROM_BYTES);

// The byte the image gets for a value as written: its low 8 bits, so -1 becomes 0xFF.
constexpr std::uint8_t image_byte(std::int16_t value)
{
    return static_cast<std::uint8_t>(value);
}

// All zero until something is stored.
struct EpromImage {
    std::array<std::uint8_t, EPROM_BYTES> bytes {};
};

// Each value goes in as its image_byte.
void place_timing_table(EpromImage& image, const TimingTable& table);
void place_fuel_table(EpromImage& image, const FuelTable& table);

// Copies the top quarter over each of the three lower ones.
void mirror_top_quarter(EpromImage& image);

// Whether the three lower quarters differ from the top one, which a merge would copy over them.
bool lower_quarters_differ(const EpromImage& image);
