// What tells MAPMERGE and TIMMERGE apart.
#pragma once

#include "map_text_reading.h"

struct MergeProgram {
    const char* usage_message;        // for a wrong number of arguments
    const char* missing_rows_message; // for a map text file that ends before its tables are full
    TablesRead tables;
};

constexpr MergeProgram MAPMERGE = {
    "Format is MAPMERGE HexFile TextFile [> OutFile]",
    MISSING_MAP_ROWS,
    TablesRead::TimingAndFuel,
};

constexpr MergeProgram TIMMERGE = {
    "Format is TIMMERGE HexFile TextFile [> OutFile]",
    MISSING_TIMING_ROWS,
    TablesRead::Timing,
};
