// The words around the graph: its title and the names of its curves.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuel_graph.h"
#include "map_tables.h"

// Where the curves end, and their order there from the top: by the last
// value, then by the values before it from the end, then by curve.
struct CurveEnds {
    PerCurve<std::int16_t> values;
    PerCurve<int> top_down;
};

using CurveValues = PerCurve<std::array<std::int16_t, CURVE_POINTS>>; // point k of curve n

CurveEnds curve_ends(const CurveValues& curves);

struct GraphCaption {
    // Program, file name, orientation in words, the smallest and largest
    // value, and how many cells lie on the frame (at or below 00, at FF):
    // "heading: details".
    std::string title;
    std::string heading; // program and file name
    std::string details; // the rest
    // The details' parts in the title's order: orientation, value range, and
    // the frame counts, which alone explain a table that looks empty.
    std::array<std::string, 3> pieces;
    std::int16_t smallest = 0; // of the table's values, as the range piece gives them
    std::int16_t largest = 0;
    PerCurve<std::string> names;           // "col 0" to "col 8", or "row 0" to "row 8"
    PerCurve<std::string> short_names;     // where a name does not fit: the same, or a breakpoint alone
    // Under the points, "0" to "8"; breakpoints where a definition gives them.
    std::array<std::string, CURVE_POINTS> index;
    // Point k of curve n, for displays that draw the curves themselves.
    CurveValues curve_values;
    CurveEnds ends;
};

// The file name is shown as printable text: control characters and bytes
// that are not UTF-8 become '?', so a name cannot reach the terminal as a
// command.
GraphCaption graph_caption(std::string_view program, std::string_view file, CurveOrientation orientation,
                           const FuelTable& table);

// Text a terminal prints as it is, and XML takes: printable ASCII and whole
// UTF-8 characters of U+00A0 and above; anything else becomes '?', and so
// does each character that XML forbids (U+FFFE, U+FFFF) or that would reorder
// the text around it (the bidirectional controls U+202A to U+202E and U+2066
// to U+2069).
std::string printable_text(std::string_view text);

// The text with only those characters of printable_text's, forbidden or
// bidirectional, each made '?'.
std::string without_reordering(std::string_view text);

// Printable text for a terminal of an 8-bit character set, where bytes 0x80
// to 0x9F are controls: each becomes '?'.
std::string eight_bit_text(std::string_view text);
