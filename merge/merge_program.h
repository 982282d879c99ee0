// What tells MAPMERGE and TIMMERGE apart.
#pragma once

#include "map_text_reading.h"

#include "program_about.h"

struct MergeProgram {
    ProgramAbout about;
    const char* usage_message;        // for a wrong number of arguments
    const char* output_usage_message; // the same after -o FILE
    const char* missing_rows_message; // for a map text file that ends before its tables are full
    TablesRead tables;
};

constexpr MergeProgram MAPMERGE = {
    {"mapmerge", "mapmerge HexFile TextFile > OutFile\n"
                 "mapmerge -o OutFile HexFile TextFile    (writes OutFile whole; never one of the inputs)\n",
     "Writes the timing and fuel tables of the map text file into the EPROM image of the\n"
     "Intel HEX file, copies its top kilobyte over the three lower ones and prints the\n"
     "4096-byte image as Intel HEX.\n",
     "", ""},
    "Format is MAPMERGE HexFile TextFile [> OutFile]",
    "Format is MAPMERGE -o OutFile HexFile TextFile",
    MISSING_MAP_ROWS,
    TablesRead::TimingAndFuel,
};

constexpr MergeProgram TIMMERGE = {
    {"timmerge", "timmerge HexFile TextFile > OutFile\n"
                 "timmerge -o OutFile HexFile TextFile    (writes OutFile whole; never one of the inputs)\n",
     "Writes the timing table of the map text file into the EPROM image of the Intel HEX\n"
     "file, copies its top kilobyte over the three lower ones and prints the 4096-byte\n"
     "image as Intel HEX; the fuel table stays as it is.\n",
     "", ""},
    "Format is TIMMERGE HexFile TextFile [> OutFile]",
    "Format is TIMMERGE -o OutFile HexFile TextFile",
    MISSING_TIMING_ROWS,
    TablesRead::Timing,
};
