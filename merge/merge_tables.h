// What tells MAPMERGE and TIMMERGE apart, and their reading of the map text file.
#pragma once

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
