// Where the 4 KB image lies in a device's memory, and how changed bytes
// become the fewest write frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "eprom_image.h"

constexpr std::size_t BANK_SLOTS = 16; // 4 KB slots in a 64 KB bank
constexpr std::uint32_t TOP_SLOT_OFFSET = 0xF000;
// A frame starts at a changed byte and spans at most MAX_RANGE_BYTES, so a
// 4 KB image never needs more ranges than this.
constexpr std::size_t MAX_RANGE_BYTES = 255;
constexpr std::size_t MAX_CHANGE_RANGES = (EPROM_BYTES + MAX_RANGE_BYTES - 1) / MAX_RANGE_BYTES;

// Bank offsets of the slots the image goes into: the top one, which the
// target reads with A12-A15 tied high, or with fill_bank all 16.
struct ImageSlots {
    std::array<std::uint32_t, BANK_SLOTS> offsets;
    std::size_t count = 0;

    std::span<const std::uint32_t> view() const { return {offsets.data(), count}; }
};

ImageSlots image_slots(bool fill_bank);

// A run of image addresses, start + length <= EPROM_BYTES.
struct ImageRange {
    std::uint16_t start = 0;
    std::uint16_t length = 0;
};

struct ChangeRanges {
    std::array<ImageRange, MAX_CHANGE_RANGES> ranges;
    std::size_t count = 0;
    std::size_t bytes = 0; // the bytes the ranges cover, unchanged ones between included

    std::span<const ImageRange> view() const { return {ranges.data(), count}; }
};

// Covers every byte where before and after differ with the fewest ranges of
// at most MAX_RANGE_BYTES: each starts at a changed byte and ends at the last
// changed byte within its reach (greedy, which is optimal for covering points
// by intervals). Unchanged bytes inside a range are sent as they are.
ChangeRanges change_ranges(const EpromImage& before, const EpromImage& after);

// The first index where the two differ, or the shorter one's size when none.
std::size_t first_difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
