// The lossless writer and its read-back check.
#include "map_writer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "map_text_reading.h"
#include "text_input.h"

namespace {

struct Replacement {
    ByteRange field;
    std::uint8_t value;
};

void add_replacements(std::vector<Replacement>& out, const MapDocument& document, const MapBytes& bytes,
                      MapTable table)
{
    for_each_cell(table, [&](Cell cell) {
        if (bytes.get(cell) != image_byte(document.tables.value(cell)))
            out.push_back({document.field(cell), bytes.get(cell)});
    });
}

const char HEX_DIGITS[] = "0123456789ABCDEF";

// A value as a reader would write it: -15 to -1 with their sign.
std::string written(std::int16_t value)
{
    std::string text;
    if (value < 0) {
        text += '-';
        value = static_cast<std::int16_t>(-value);
    }
    text += HEX_DIGITS[(value >> 4) & 0xF];
    text += HEX_DIGITS[value & 0xF];
    return text;
}

std::string cell_name(Cell cell)
{
    return std::string(table_name(cell.table)) + " row " + std::to_string(cell.row)
        + ", column " + std::to_string(cell.column);
}

}

std::string write_map_text(const MapDocument& document, const MapBytes& bytes)
{
    std::vector<Replacement> replacements;
    for (MapTable table : MAP_TABLES)
        add_replacements(replacements, document, bytes, table);
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.field.begin < b.field.begin; });

    std::string text;
    text.reserve(document.bytes.size() + replacements.size());
    std::size_t copied = 0;
    for (const Replacement& r : replacements) {
        text.append(document.bytes, copied, r.field.begin - copied);
        text += HEX_DIGITS[r.value >> 4];
        text += HEX_DIGITS[r.value & 0xF];
        copied = r.field.end;
    }
    text.append(document.bytes, copied);
    return text;
}

EditError check_read_back(std::string_view text, const MapTables& expected)
{
    auto input = std::make_unique<TextInput>();
    TableFills read;
    attach_text_memory(*input, text.data(), text.size());
    if (!read_map_tables(*input, TablesRead::TimingAndFuel, read)) {
        MapTable short_table = read.timing.full() ? MapTable::Fuel : MapTable::Timing;
        int rows = short_table == MapTable::Timing ? read.timing.rows : read.fuel.rows;
        return EditError::suite(SuiteFailure::Incomplete,
                                "Could not save: the new text would hold " + std::to_string(rows) + " of the "
                                    + std::to_string(table_rows(short_table)) + " " + table_name(short_table)
                                    + " rows");
    }
    MapTables tables {read.timing.table, read.fuel.table};
    for (MapTable table : MAP_TABLES) {
        std::optional<Cell> differing;
        for_each_cell(table, [&](Cell cell) {
            if (!differing && tables.value(cell) != expected.value(cell))
                differing = cell;
        });
        if (differing)
            return EditError::suite(SuiteFailure::InvalidArgument, "Could not save: " + cell_name(*differing)
                                        + " would read " + written(tables.value(*differing)) + " instead of "
                                        + written(expected.value(*differing)));
    }
    return {};
}
