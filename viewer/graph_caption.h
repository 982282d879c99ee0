// The words around the graph: its title and the names of its curves.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuel_graph.h"
#include "map_tables.h"

struct GraphCaption {
    // Program, file name, orientation in words, the smallest and largest
    // value, and how many cells lie on the frame (at or below 00, at FF).
    std::string title;
    std::array<std::string, 9> names;      // "col 0" to "col 8", or "row 0" to "row 8"
    std::array<std::int16_t, 9> last_values; // where each curve ends, at index 8
};

// The file name is shown as printable text: control characters and bytes
// that are not UTF-8 become '?', so a name cannot reach the terminal as a
// command.
GraphCaption graph_caption(std::string_view program, std::string_view file, CurveOrientation orientation,
                           const FuelTable& table);

// Text a terminal prints as it is: printable ASCII and whole UTF-8 characters
// of U+00A0 and above; anything else becomes '?'.
std::string printable_text(std::string_view text);

// The value as the map file writes it: two hexadecimal digits, a sign below zero.
std::string hex_value(std::int16_t value);
