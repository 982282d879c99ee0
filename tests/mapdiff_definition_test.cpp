// mapdiff with a definition: breakpoints in the grid's headers, each change
// in units, and a refused definition that stops everything.
#include <gtest/gtest.h>
#include <string>

#include "program_sets.h"
#include "test_support.h"

namespace {

// The timing table in full, with the scale and offset that need decimals;
// the fuel table with its row breakpoints alone.
const std::string definition_text = TIMING_DEFINITION + std::string(R"(
[fuel.rows]
values = [0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5, 100]
)");

// Timing bytes 0x10 + row + column, fuel 0x40 + 8 x row + column.
std::string map_with(int timing_row, int timing_column, int timing_byte, int fuel_row, int fuel_column, int fuel_byte)
{
    // Naming a cell with the byte it has anyway gives the unchanged map, as map_with(0, 0, 0x10,
    // 0, 0, 0x40) does further down.
    return map_text(
        {.timing = [&](int r, int c) { return r == timing_row && c == timing_column ? timing_byte : 0x10 + r + c; },
         .fuel = [&](int r, int c) { return r == fuel_row && c == fuel_column ? fuel_byte : 0x40 + 8 * r + c; },
         .end = "\n"});
}

std::string dots_row(const char* label, int columns, int width)
{
    // Each column takes one blank and then width characters with the dots at the right, so five
    // characters at width 4 and three at width 2. The replacements in the first test count on
    // those sizes.
    std::string row = std::string(label) + " ";
    for (int c = 0; c < columns; ++c)
        row += " " + std::string(static_cast<std::size_t>(width - 2), ' ') + "..";
    return row + "\n";
}

class MapdiffDefinition : public ::testing::TestWithParam<ProgramSet> {};

}

INSTANTIATE_TEST_SUITE_P(Hosts, MapdiffDefinition, ::testing::ValuesIn(program_sets()), program_set_name);

TEST_P(MapdiffDefinition, BreakpointsAndValuesInUnits)
{
    ScratchDir dir;
    std::string definition = dir.file("map.toml", definition_text);
    // 0x1C (17 deg) at 4100 rpm, 56 kPa becomes 0x1A (15.5 deg); fuel row 2 column 3 gains 6.
    std::string a = dir.file("a.txt", map_with(6, 7, 0x1C, 2, 3, 0x53));
    std::string b = dir.file("b.txt", map_with(6, 7, 0x1A, 2, 3, 0x59));

    std::string expected = "Timing table (Ignition advance): 1 of 210 cells differs\n"
                           "Rows: Manifold pressure (kPa); columns: Engine speed (rpm)\n"
                           "     600 1100 1600 2100 2600 3100 3600 4100 4600 5100 5600 6100 6600 7100 7650\n";
    const char* const pressures[] = {"20", "26", "32", "38", "44", "50", "56", "62", "68", "74", "80", "86", "92", "97"};
    for (int r = 0; r < 14; ++r) {
        // The label and its blank take 3 characters and each column 5, so column 7 starts at 38.
        std::string row = dots_row(pressures[r], 15, 4);
        if (r == 6)
            row.replace(3 + 7 * 5, 5, "   1A");
        expected += row;
    }
    // The address is 0x0C1A + 6 x 15 + 7. B-A stands first in hex and then in decimal; both unit
    // values fit 0.75 x byte - 4, 0x1C being 28 and so 17.
    expected += "row column address  A  B  B-A  in units\n"
                "  6      7  0x0C7B 1C 1A  -02   -2  4100 rpm, 56 kPa: 17 -> 15.5 deg (-1.5)\n"
                "\n"
                "Fuel table: 1 of 81 cells differs\n"
                "Rows: row; columns: column\n"
                "       0  1  2  3  4  5  6  7  8\n";
    const char* const loads[] = {"   0", "12.5", "  25", "37.5", "  50", "62.5", "  75", "87.5", " 100"};
    for (int r = 0; r < 9; ++r) {
        // Labels are four wide here, so column 3 starts at 5 + 3 x 3 = 14.
        std::string row = dots_row(loads[r], 9, 2);
        if (r == 2)
            row.replace(5 + 3 * 3, 3, " 59");
        expected += row;
    }
    // The fuel table has row breakpoints alone, so the column goes by its index, and with no scale
    // given the value in units equals the byte in decimal, 0x53 as 83.
    expected += "row column address  A  B  B-A  in units\n"
                "  2      3  0x0ECD 53 59  +06   +6  column 3, 25: 83 -> 89 (+6)\n";

    ProgramRun run = GetParam().run(&ProgramSet::mapdiff, {"-d", definition, a, b});
    // Status 1 means that the maps differ, not that the run failed, so nothing may appear on
    // stderr.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, crlf(expected));
    EXPECT_EQ(run.err, "");

    // The variable does what the option does; the option wins over it.
    RunOptions through_variable;
    through_variable.env = {"MAPTOOLS_DEFINITION=" + definition};
    EXPECT_EQ(GetParam().run(&ProgramSet::mapdiff, {a, b}, through_variable).out, crlf(expected));
    // The variable now names a file that does not exist; a run that consulted it would fail, so
    // equal output shows that the option alone was used.
    through_variable.env = {"MAPTOOLS_DEFINITION=" + dir.path() + "/missing.toml"};
    EXPECT_EQ(GetParam().run(&ProgramSet::mapdiff, {"--definition", definition, a, b}, through_variable).out,
              crlf(expected));

    // Unset or empty: the report without one.
    ProgramRun plain = GetParam().run(&ProgramSet::mapdiff, {a, b});
    RunOptions empty;
    empty.env = {"MAPTOOLS_DEFINITION="};
    EXPECT_EQ(GetParam().run(&ProgramSet::mapdiff, {a, b}, empty).out, plain.out);
    EXPECT_EQ(plain.out.find("in units"), std::string::npos);
}

TEST_P(MapdiffDefinition, ARefusedDefinitionStopsBeforeTheFiles)
{
    ScratchDir dir;
    // The refused list stands on the fifth line of this file, the number the message has to give,
    // and holds 3 values where 15 are needed.
    std::string bad = dir.file("bad.toml", "[timing]\nname = \"Advance\"\n\n[timing.columns]\nvalues = [1, 2, 3]\n");
    std::string a = dir.file("a.txt", map_with(0, 0, 0x10, 0, 0, 0x40));

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // The last case names the bad definition too, yet gets the usage message: the count of files
    // is checked before the definition is read. Without a name after it, -d is a usage error as
    // well.
    const Case cases[] = {
        {{"-d", bad, a, a}, 22, bad + ":5: timing.columns.values holds 3 values; the timing table has 15 columns: Invalid argument\r\n"},
        // the files are not even opened
        {{"-d", bad, dir.path() + "/none.txt", a}, 22, bad + ":5: timing.columns.values holds 3 values; the timing table has 15 columns: Invalid argument\r\n"},
        {{"-d", dir.path() + "/none.toml", a, a}, 2,
         "Could not open definition file " + dir.path() + "/none.toml: No such file or directory\r\n"},
        {{"-d", a}, 22, "Format is MAPDIFF FileA FileB: Invalid argument\r\n"},
        {{"-d"}, 22, "Format is MAPDIFF FileA FileB: Invalid argument\r\n"},
        {{"--definition", bad, a}, 22, "Format is MAPDIFF FileA FileB: Invalid argument\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        ProgramRun run = GetParam().run(&ProgramSet::mapdiff, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}
