// What tells MAPMERGE and TIMMERGE apart, and their reading of the map text file.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

#include "hex_scan.h"
#include "map_tables.h"
#include "text_input.h"

struct MergeProgram {
    const char* usage_message;        // for a wrong number of arguments
    const char* missing_rows_message; // for a map text file that ends before its tables are full
    bool takes_fuel;
};

constexpr MergeProgram MAPMERGE = {
    "Format is MAPMERGE HexFile TextFile [> OutFile]",
    "Could not locate all timing and fuel data in text file",
    true,
};

constexpr MergeProgram TIMMERGE = {
    "Format is TIMMERGE HexFile TextFile [> OutFile]",
    "Could not locate all timing data in text file",
    false,
};

struct MergeTables {
    TimingFill timing;
    FuelFill fuel;
};

// Reads lines until the tables the program takes are full, and no further.
// Surplus rows of a full table are passed over. False when the input ended
// (or failed: see input.read_error) before the tables were complete.
bool read_merge_tables(TextInput& input, const MergeProgram& program, MergeTables& tables);

// A row the loop is about to store, and where its values were written. Valid
// only during the call: the spans belong to the line just read.
struct StoredRow {
    RowKind table;                     // Timing or Fuel
    int row;                           // its place in that table
    std::size_t line_offset;           // of the line's first character, as line_offset gives it
    std::span<const FieldSpan> fields; // one a column, within the line
};

// The same loop, telling row_stored(const StoredRow&) of each row it stores,
// so a caller that needs the values' places reads exactly the merge programs' rows.
template <typename RowStored>
bool read_merge_tables(TextInput& input, const MergeProgram& program, MergeTables& tables, RowStored&& row_stored);

namespace merge_reading {

// No one to tell: the loop then scans no field places, and costs nothing more.
struct Unobserved {};

template <typename Observer>
bool read_tables(TextInput& input, const MergeProgram& program, MergeTables& tables, Observer& observer)
{
    constexpr bool observed = !std::is_same_v<Observer, Unobserved>;
    TextLine line;
    MapValues values;
    std::array<FieldSpan, MAX_MAP_VALUES> spans;
    auto store = [&](auto& fill, RowKind table) {
        if constexpr (observed) {
            if (fill.full())
                return;
            auto columns = fill.table[0].size();
            observer(StoredRow {table, fill.rows, line_offset(input, line), std::span(spans).first(columns)});
        }
        fill.store(values);
    };
    while (!(tables.timing.full() && (!program.takes_fuel || tables.fuel.full()))) {
        if (!read_text_line(input, line))
            return false;
        RowKind kind;
        if constexpr (observed)
            kind = row_kind(scan_map_fields(line.view(), values, spans));
        else
            kind = classify_map_line(line.view(), MAX_MAP_VALUES, values);
        if (kind == RowKind::Timing)
            store(tables.timing, kind);
        else if (kind == RowKind::Fuel && program.takes_fuel)
            store(tables.fuel, kind);
    }
    return true;
}

}

template <typename RowStored>
bool read_merge_tables(TextInput& input, const MergeProgram& program, MergeTables& tables, RowStored&& row_stored)
{
    return merge_reading::read_tables(input, program, tables, row_stored);
}
