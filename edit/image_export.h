// The image the editor writes: what mapmerge BASE MAP would print, written
// to a file of its own.
#pragma once

#include <string>

#include "eprom_image.h"
#include "failure.h"
#include "map_cells.h"

// The base image with both tables placed and its top quarter mirrored, as
// mapmerge makes it.
EpromImage merged_image(const EpromImage& base, const MapTables& tables);

// Writes merged_image as Intel HEX to output, replaced whole through
// AtomicFile. Refuses (InvalidArgument, nothing written) an output that is
// the base or the map however named.
Failure write_merged_image(const EpromImage& base, const MapTables& tables, const std::string& output,
                           const std::string& base_path, const std::string& map_path);
