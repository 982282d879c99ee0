// Slots of the image in a bank, and the ranges of changed bytes.
#include "image_placement.h"

// Turns a 4 KB image into offsets and address ranges that writes can be built from. Slot offsets
// say where in a bank the image goes, and change ranges say which parts of it differ; adding the
// two gives a bank address.
ImageSlots image_slots(bool fill_bank)
{
    ImageSlots slots;
    if (!fill_bank) {
        slots.offsets[0] = TOP_SLOT_OFFSET;
        slots.count = 1;
        return slots;
    }
    for (std::size_t i = 0; i < BANK_SLOTS; ++i)
        slots.offsets[i] = static_cast<std::uint32_t>(i * EPROM_BYTES);
    slots.count = BANK_SLOTS;
    return slots;
}

ChangeRanges change_ranges(const EpromImage& before, const EpromImage& after)
{
    ChangeRanges changes;
    std::size_t a = 0;
    while (a < EPROM_BYTES) {
        if (before.bytes[a] == after.bytes[a]) {
            ++a;
            continue;
        }
        std::size_t start = a;
        std::size_t last = a;
        // Clamps the window to the image: from 4000, 4000 + 255 passes 4096, so reach is 4096.
        std::size_t reach = start + MAX_RANGE_BYTES < EPROM_BYTES ? start + MAX_RANGE_BYTES : EPROM_BYTES;
        for (std::size_t b = start + 1; b < reach; ++b) {
            if (before.bytes[b] != after.bytes[b])
                last = b;
        }
        // Differences at 10, 12 and 300 give {10, 3} and {300, 1}; the first window ends at 265,
        // where the scan resumes.
        std::size_t length = last - start + 1;
        changes.ranges[changes.count++] = {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(length)};
        changes.bytes += length;
        a = reach;
    }
    return changes;
}

std::size_t first_difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    std::size_t size = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return i;
    }
    return size;
}
