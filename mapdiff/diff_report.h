// A comparison written as text for people: headings, grids and one line per change.
#pragma once

#include <cstdio>

#include "map_compare.h"
#include "map_definition.h"

// Writes the report of comparing a with b to out, every line ending in CR LF.
// A table the definition gives is shown with its breakpoints and values in
// units too. False, with errno set, when the write failed.
bool write_diff_report(const MapSource& a, const MapSource& b, const MapComparison& comparison,
                       const MapDefinition& definition, std::FILE* out);
