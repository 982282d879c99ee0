// How a map text file is read: lines until the tables asked for are full,
// and no further. The merge programs, mapdiff, the editor and the viewers
// read through these loops, so all agree on which rows a file holds.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>

#include "hex_scan.h"
#include "map_tables.h"
#include "text_input.h"

// Which tables a reading fills: timing alone stops once it is full.
enum class TablesRead {
    Timing,
    TimingAndFuel,
};

// What a reader says of a map text file that ends before its tables are full.
constexpr char MISSING_TIMING_ROWS[] = "Could not locate all timing data in text file";
constexpr char MISSING_MAP_ROWS[] = "Could not locate all timing and fuel data in text file";

struct TableFills {
    TimingFill timing;
    FuelFill fuel;
};

// Reads lines until the tables asked for are full, and no further. Surplus
// rows of a full table are passed over. False when the input ended (or
// failed: see input.read_error) before the tables were complete.
bool read_map_tables(TextInput& input, TablesRead read, TableFills& tables);

// A row the loop is about to store, and where its values were written. Valid
// only during the call: the spans belong to the line just read.
struct StoredRow {
    MapTable table;
    int row;                           // its place in that table
    std::size_t line_offset;           // of the line's first character, as line_offset gives it
    std::span<const FieldSpan> fields; // one a column, within the line
};

// The same loop, telling row_stored(const StoredRow&) of each row it stores,
// so a caller that needs the values' places reads exactly the merge programs' rows.
template <typename RowStored>
bool read_map_tables(TextInput& input, TablesRead read, TableFills& tables, RowStored&& row_stored);

// The viewers' scan width: one more than a fuel row, so a timing row is no fuel row.
constexpr int VIEWER_MAX_VALUES = FUEL_COLUMNS + 1;

// The viewers' reading: lines until nine fuel rows are stored, scanned no
// wider than VIEWER_MAX_VALUES, and no further. False when the input ended
// (end of file, Ctrl-Z or a read error) before that.
bool read_fuel_table(TextInput& input, FuelFill& fuel);

namespace map_reading {

// No one to tell: the loop then scans no field places, and costs nothing more.
struct Unobserved {};

template <typename Observer>
bool read_tables(TextInput& input, TablesRead read, TableFills& tables, Observer& observer)
{
    constexpr bool observed = !std::is_same_v<Observer, Unobserved>;
    TextLine line;
    MapValues values;
    std::array<FieldSpan, MAX_MAP_VALUES> spans;
    auto store = [&](auto& fill) {
        if constexpr (observed) {
            if (fill.full())
                return;
            auto columns = static_cast<std::size_t>(table_columns(fill.id));
            observer(StoredRow {fill.id, fill.rows, line_offset(input, line), std::span(spans).first(columns)});
        }
        fill.store(values);
    };
    while (!(tables.timing.full() && (read == TablesRead::Timing || tables.fuel.full()))) {
        if (!read_text_line(input, line))
            return false;
        std::optional<MapTable> table;
        if constexpr (observed)
            table = row_table(scan_map_fields(line.view(), values, spans));
        else
            table = classify_map_line(line.view(), MAX_MAP_VALUES, values);
        if (table == MapTable::Timing)
            store(tables.timing);
        else if (table == MapTable::Fuel && read == TablesRead::TimingAndFuel)
            store(tables.fuel);
    }
    return true;
}

}

template <typename RowStored>
bool read_map_tables(TextInput& input, TablesRead read, TableFills& tables, RowStored&& row_stored)
{
    return map_reading::read_tables(input, read, tables, row_stored);
}
