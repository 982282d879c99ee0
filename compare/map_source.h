// A map to compare, read from a map text file or from an Intel HEX image.
#pragma once

#include "eprom_image.h"
#include "failure.h"
#include "map_tables.h"
#include "text_input.h"

enum class SourceKind {
    MapText,
    Image,
};

struct MapSource {
    SourceKind kind = SourceKind::MapText;
    // The values as written in a map text file (they may lie outside 00..FF),
    // or an image's bytes at the tables' addresses, every row present.
    TimingFill timing;
    FuelFill fuel;
    // The whole image; all zero for a map text file.
    EpromImage image;
};

// An input is an image when its first line that holds anything but white
// space begins with ':'; it is then loaded as the merge programs load an
// image. Otherwise it is a map text file, read as mapmerge reads it: its first
// 14 timing rows and first 9 fuel rows, no further. A table with fewer rows is
// left incomplete; an input in which neither table is complete fails with
// code 23. Failures come back with the suite's codes and messages; source
// then holds what was read before them.
Failure read_map_source(TextInput& input, MapSource& source);

// The same for the file at path; code 2 when it cannot be opened.
Failure load_map_source(const char* path, MapSource& source);
