// Classifying map text lines.
#include "map_tables.h"

#include <algorithm>
#include <span>

#include "hex_scan.h"

std::optional<MapTable> classify_map_line(std::string_view line, int max_count, MapValues& values)
{
    // Negative counts become 0 before the cast, which would otherwise wrap -1 to a huge size and
    // select all 16 slots.
    std::size_t slots = std::min(values.size(), static_cast<std::size_t>(std::max(max_count, 0)));
    return row_table(scan_map_values(line, std::span(values).first(slots)));
}
