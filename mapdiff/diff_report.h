// A comparison written as text for people: headings, grids and one line per change.
#pragma once

#include <cstdio>

#include "map_compare.h"

// Writes the report of comparing a with b to out, every line ending in CR LF.
// False, with errno set, when the write failed.
bool write_diff_report(const MapSource& a, const MapSource& b, const MapComparison& comparison, std::FILE* out);
