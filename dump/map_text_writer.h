// The tables of an EPROM image written out as a map text file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "eprom_image.h"

// The map text of the image's tables, as write_map_text writes it.
std::string map_text(const EpromImage& image);

// Writes the map text of the image's tables to out: headings and a note that
// are no rows, 14 timing rows of 15 values and 9 fuel rows of 9, CR LF line
// ends. False, with errno set, when the write failed.
bool write_map_text(const EpromImage& image, std::FILE* out);
