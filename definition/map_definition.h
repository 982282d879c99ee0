// What the bytes of a map mean: per table its name, unit and the line from
// byte to shown value, per axis its name, unit and breakpoints.
#pragma once

#include <string>
#include <vector>

#include "map_table.h"

struct AxisDefinition {
    std::string name; // empty: not given
    std::string unit;
    // One per row or column, strictly rising or falling; empty: the indexes.
    std::vector<double> values;

    bool has_breakpoints() const { return !values.empty(); }
};

struct TableDefinition {
    bool given = false; // the file has this table; else it shows as without a definition
    std::string name;
    std::string unit;
    double scale = 1; // shown value = byte x scale + offset; never 0
    double offset = 0;
    bool scaled = false; // scale or offset given: % works on the value in units
    AxisDefinition rows;
    AxisDefinition columns;
};

struct MapDefinition {
    TableDefinition timing;
    TableDefinition fuel;

    bool given() const { return timing.given || fuel.given; }
    const TableDefinition& table(MapTable id) const { return id == MapTable::Timing ? timing : fuel; }
};
