// Reading a map text file into a document: the merge programs' rows, and where
// each value lay in the file.
#include "map_document.h"

#include <cerrno>
#include <memory>

#include "map_text_reading.h"
#include "raw_file.h"
#include "text_input.h"

ByteRange MapDocument::field(Cell cell) const
{
    return cell.table == MapTable::Timing ? at(timing_fields, cell) : at(fuel_fields, cell);
}

std::string_view MapDocument::field_text(Cell cell) const
{
    ByteRange range = field(cell);
    // The view points into this document's bytes, so it must not outlive the document or a change
    // to them.
    return std::string_view(bytes).substr(range.begin, range.size());
}

Failure parse_map_document(std::string bytes, MapDocument& document)
{
    RowsFound found;
    return parse_map_document(std::move(bytes), document, found);
}

Failure parse_map_document(std::string bytes, MapDocument& document, RowsFound& found)
{
    document = MapDocument {};
    // Moved in before the input is attached, because the reader works on the document's own
    // storage and the ranges recorded below are offsets into it.
    document.bytes = std::move(bytes);
    auto input = std::make_unique<TextInput>();
    attach_text_memory(*input, document.bytes.data(), document.bytes.size());
    TableFills tables;
    bool complete = read_map_tables(*input, TablesRead::TimingAndFuel, tables, [&](const StoredRow& stored) {
        // Generic because the timing and fuel grids are different types; the row's own size sets
        // how many fields are copied.
        auto store_ranges = [&](auto& fields) {
            auto& row = fields[static_cast<std::size_t>(stored.row)];
            // Fields come relative to their line and are stored relative to the file: a field at 4
            // to 6 in a line starting at offset 100 becomes 104 to 106.
            for (std::size_t c = 0; c < row.size(); ++c)
                row[c] = {stored.line_offset + stored.fields[c].begin, stored.line_offset + stored.fields[c].end};
        };
        if (stored.table == MapTable::Timing)
            store_ranges(document.timing_fields);
        else
            store_ranges(document.fuel_fields);
    });
    // Set before the completeness test, so that a failed parse still reports how many rows it
    // found; document.tables then stays at its defaults.
    found = {tables.timing.rows, tables.fuel.rows};
    if (!complete)
        return Failure(SuiteFailure::Incomplete, MISSING_MAP_ROWS);
    document.tables.timing = tables.timing.table;
    document.tables.fuel = tables.fuel.table;
    return {};
}

Failure read_map_file(const std::string& path, std::string& bytes)
{
    // Not waiting: a FIFO is refused below instead of waited on for a writer.
    int fd = open_raw_file(path.c_str(), RawOpen::NonBlocking);
    if (fd < 0)
        return Failure(SuiteFailure::NoSuchFile, "Could not open input text file");
    if (!raw_file_is_regular(fd)) {
        close_raw_file(fd);
        return Failure(SuiteFailure::InvalidArgument, "Can edit only a regular file");
    }
    // Cleared only after the refusals above, which leave the caller's string as it was.
    bytes.clear();
    char block[64 * 1024];
    for (;;) {
        long n = read_raw_file(fd, block, sizeof block);
        if (n > 0) {
            bytes.append(block, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, since closing the file may overwrite errno.
            int error = errno;
            close_raw_file(fd);
            return Failure::host(error, "Could not read input text file");
        }
        // Only a read of 0, the end of the file, gets here.
        break;
    }
    close_raw_file(fd);
    return {};
}

bool looks_like_intel_hex(std::string_view bytes)
{
    // Empty or all-blank bytes give npos and so count as no image.
    std::size_t start = bytes.find_first_not_of(" \t\r\n\f\v");
    return start != std::string_view::npos && bytes[start] == ':';
}

Failure load_map_document(const std::string& path, MapDocument& document)
{
    std::string bytes;
    Failure error = read_map_file(path, bytes);
    if (error.failed())
        return error;
    // Decided before the parse, which takes the bytes away by move.
    bool image = looks_like_intel_hex(bytes);
    error = parse_map_document(std::move(bytes), document);
    // Only the message is replaced, the code stays; a text that starts with ':' yet holds all the
    // rows loads as usual.
    if (error.failed() && image)
        error.message = path + " is an Intel HEX image, not a map text file; to edit its tables, write them with mapdump " +
                        path + " > map.txt and edit map.txt";
    return error;
}
