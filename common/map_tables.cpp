// Classifying map text lines.
#include "map_tables.h"

#include "hex_scan.h"

RowKind classify_map_line(std::string_view line, int max_count, MapValues& values)
{
    return row_kind(scan_map_values(line, max_count, values.data()));
}
