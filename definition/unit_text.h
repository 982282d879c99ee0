// How values in units and breakpoints are written: as many decimals as they
// need (at most 3), no trailing zeros, and shorter forms for narrow places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map_definition.h"

// The decimals a table's values need: the fewest, up to 3, that write every
// byte x scale + offset exactly (0.75 and -4 need 2).
int unit_decimals(const TableDefinition& table);

// value rounded to decimals (0 to 3), trailing zeros and a lone point left
// out, never "-0": 15.50 with 2 is "15.5".
std::string units_text(double value, int decimals);

// The value in units of a byte, with the table's decimals.
std::string value_text(const TableDefinition& table, std::uint8_t byte);

// A breakpoint in full: 7650, 0.5, -2.125 (rounded to thousandths).
std::string breakpoint_text(double value);

// A breakpoint within width characters: in full where it fits, else in
// thousands with as many decimals as fit (7650 in 4 is "7.7k", in 3 "8k"),
// else without the zero before the point (0.25 in 3 is ".25") or with fewer
// decimals. Longer than width only when even the shortest form is.
std::string short_breakpoint_text(double value, int width);

// The labels of an axis in cells width characters wide. Where the breakpoints
// do not fit in full, they lose decimals (12.5 as 13) where that is enough,
// else all of them are divided by the smallest power of ten that makes them
// fit, so neighbours stay apart and the axis says the factor once ("x100
// rpm"); only where no factor helps is each one shortened alone.
struct AxisLabels {
    std::vector<std::string> texts;
    long factor = 1; // 1: in full
};
AxisLabels axis_labels(const AxisDefinition& axis, int width);

// The unit with the labels' factor: "rpm" with 100 is "x100 rpm".
std::string factor_unit(const std::string& unit, long factor);

// A unit after a text, "17 deg"; the text alone without a unit.
std::string with_unit(const std::string& text, const std::string& unit);

// Where a cell lies along an axis: "4100 rpm" (breakpoint and unit), else
// the index word and the index from 0, "column 7".
std::string axis_place_text(const AxisDefinition& axis, int index, const char* index_word);

// A cell's change in units: "17 -> 15.5 deg (-1.5)".
std::string change_in_units(const TableDefinition& table, std::uint8_t a, std::uint8_t b);
