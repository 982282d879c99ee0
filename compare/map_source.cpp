// Telling a map text file from an image and reading either.
#include "map_source.h"

#include <string_view>

#include "hex_scan.h"
#include "file_look.h"
#include "intel_hex.h"
#include "map_text_reading.h"

namespace {

// The first line that isn't blank decides how the rest of the input is read. A ':' sends it to the
// Intel HEX loader, whose bytes then fill both tables; anything else goes to the map text reader.
// That line is already consumed by then, so it is handed on along with the input. Both ways end in
// the same MapSource, and a failure is returned rather than reported here.
constexpr const char* NO_TABLES = "Could not locate timing or fuel data in text file";

bool blank(std::string_view line)
{
    for (char c : line) {
        if (!is_white_space(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

template <typename Fill>
void fill_from_image(Fill& fill, const EpromImage& image)
{
    for_each_cell(Fill::id, [&](Cell cell) { at(fill.table, cell) = image.bytes[cell_address(cell)]; });
    fill.rows = table_rows(Fill::id);
}

Failure read_image(TextInput& input, const TextLine& first, std::size_t first_number, MapSource& source)
{
    source.kind = SourceKind::Image;
    Failure failure = try_load_intel_hex_from(input, first, first_number, source.image);
    if (failure.failed())
        return failure;
    // The tables are filled only from an image that loaded; after a failure they stay empty while
    // source.image keeps what the loader left there.
    fill_from_image(source.timing, source.image);
    fill_from_image(source.fuel, source.image);
    return {};
}

// The lines before first held nothing but white space, so no rows: going on
// from first reads the file exactly as mapmerge does.
Failure read_map_text(TextInput& input, const TextLine& first, MapSource& source)
{
    source.kind = SourceKind::MapText;
    TableFills tables;
    MapValues values;
    // The input already stands behind this line, so its row is stored here before read_map_tables
    // goes on with the next one.
    std::optional<MapTable> table = classify_map_line(first.view(), MAX_MAP_VALUES, values);
    if (table == MapTable::Timing)
        tables.timing.store(values);
    else if (table == MapTable::Fuel)
        tables.fuel.store(values);
    bool complete = read_map_tables(input, TablesRead::TimingAndFuel, tables);
    // Copied before the checks below, so the caller gets the rows read even when a failure is
    // returned.
    source.timing = tables.timing;
    source.fuel = tables.fuel;
    if (!complete && input.read_error != 0)
        return Failure::host(input.read_error, "Could not read input text file");
    // One full table is enough; the other may be short, and its row count tells the comparison so.
    if (!source.timing.full() && !source.fuel.full()) {
        Failure failure(SuiteFailure::Incomplete, NO_TABLES);
        // Neither table: say so of a file that is no text at all.
        failure.reason = look_reason(look_of_first_line(first.view()), "a map text or Intel HEX file");
        return failure;
    }
    return {};
}

}

Failure read_map_source(TextInput& input, MapSource& source)
{
    // Clears rows and image bytes left from an earlier read into the same source.
    source = MapSource {};
    TextLine line;
    std::size_t number = 1;
    while (read_text_line(input, line)) {
        std::string_view text = line.view();
        if (blank(text)) {
            // A long line comes in pieces and only the last ends in LF, so it counts once: 300
            // spaces and a LF arrive as 254 and 47 characters, and number goes up by 1.
            number += !text.empty() && text.back() == '\n';
            continue;
        }
        // An empty text counts as blank, so there is a first character to look at here.
        if (text.front() == ':')
            return read_image(input, line, number, source);
        return read_map_text(input, line, source);
    }
    if (input.read_error != 0)
        return Failure::host(input.read_error, "Could not read input file");
    return {SuiteFailure::Incomplete, NO_TABLES};
}

Failure load_map_source(const char* path, MapSource& source)
{
    TextInput input;
    if (!open_text_input(input, path)) {
        source = MapSource {};
        return {SuiteFailure::NoSuchFile, "Could not open input file"};
    }
    // The failure is held until the input is closed, so the descriptor is released on either
    // outcome.
    Failure failure = read_map_source(input, source);
    close_text_input(input);
    return failure;
}
