// The lossless writer and its read-back check.
#include "map_writer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "map_text_reading.h"
#include "text_input.h"

namespace {

struct Replacement {
    ByteRange field;
    std::uint8_t value;
};

void add_replacements(std::vector<Replacement>& out, const MapDocument& document, const MapBytes& bytes,
                      TableId table)
{
    for (int row = 0; row < table_rows(table); ++row) {
        for (int column = 0; column < table_columns(table); ++column) {
            Cell cell {table, row, column};
            if (bytes.get(cell) != image_byte(document.tables.value(cell)))
                out.push_back({document.field(cell), bytes.get(cell)});
        }
    }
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
    return std::string(cell.table == TableId::Timing ? "timing" : "fuel") + " row " + std::to_string(cell.row)
        + ", column " + std::to_string(cell.column);
}

}

std::string write_map_text(const MapDocument& document, const MapBytes& bytes)
{
    std::vector<Replacement> replacements;
    add_replacements(replacements, document, bytes, TableId::Timing);
    add_replacements(replacements, document, bytes, TableId::Fuel);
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
        bool timing_short = !read.timing.full();
        return EditError::suite(SuiteFailure::Incomplete,
                                "Could not save: the new text would hold "
                                    + std::to_string(timing_short ? read.timing.rows : read.fuel.rows) + " of the "
                                    + (timing_short ? "14 timing rows" : "9 fuel rows"));
    }
    MapTables tables {read.timing.table, read.fuel.table};
    for (TableId table : {TableId::Timing, TableId::Fuel}) {
        for (int row = 0; row < table_rows(table); ++row) {
            for (int column = 0; column < table_columns(table); ++column) {
                Cell cell {table, row, column};
                if (tables.value(cell) != expected.value(cell))
                    return EditError::suite(SuiteFailure::InvalidArgument, "Could not save: " + cell_name(cell) + " would read " + written(tables.value(cell))
                                    + " instead of " + written(expected.value(cell)));
            }
        }
    }
    return {};
}
