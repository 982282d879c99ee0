// A map text file as the editor holds it: every byte of it, the tables the
// merge programs read from it, and where each table value was written.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "failure.h"
#include "map_cells.h"

// Bytes [begin, end) of the file: the characters the scanner consumed for the
// value (its sign, 0x and digits; never the white space before it).
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    std::size_t size() const { return end - begin; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

using TimingFields = TableGrid<ByteRange, MapTable::Timing>;
using FuelFields = TableGrid<ByteRange, MapTable::Fuel>;

// The rows are the ones mapmerge takes: the first 14 timing rows and the first
// 9 fuel rows, read by its own loop (DOS text rules, 254-character pieces,
// nothing after the line that completes both tables). Surplus rows, and
// anything after that line, are no cells: they stay as they are.
struct MapDocument {
    std::string bytes; // the whole file, a Ctrl-Z and what follows it included
    MapTables tables;  // as mapmerge reads them
    TimingFields timing_fields {};
    FuelFields fuel_fields {};

    ByteRange field(Cell cell) const;
    // The field's characters as the file has them, such as "0x0a" or "-1".
    std::string_view field_text(Cell cell) const;
};

// Reads the document from the file's bytes. Fails with SuiteFailure::Incomplete
// and mapmerge's message ("Could not locate all timing and fuel data in text
// file") when the file lacks rows mapmerge needs.
Failure parse_map_document(std::string bytes, MapDocument& document);

// How many rows of each table a text held: what a failed parse lacked.
struct RowsFound {
    int timing = 0;
    int fuel = 0;
};
Failure parse_map_document(std::string bytes, MapDocument& document, RowsFound& found);

// Reads the file at path whole. Fails with NoSuchFile and "Could not open
// input text file" when it cannot be opened or names a directory (as
// mapmerge), with InvalidArgument and "Can edit only a regular file" for a
// device, pipe or socket, and with the host's error and "Could not read input
// text file" when reading fails.
Failure read_map_file(const std::string& path, std::string& bytes);

// Whether the bytes are an Intel HEX image rather than a map text file: the
// first character that is not white space is ':', as the reference's reader decides.
bool looks_like_intel_hex(std::string_view bytes);

// read_map_file, then parse_map_document. A file that lacks rows because it
// is an Intel HEX image says so, and how to get its map text.
Failure load_map_document(const std::string& path, MapDocument& document);
