/*
 * Checks how definition text becomes a MapDefinition, how a faulty one is refused, and how the
 * path to it is chosen. Most tests hand text straight to parse_definition; the file tests go
 * through read_definition_file, which adds the failures of opening and reading. A refusal comes
 * back as a Failure with a code and a message that starts with the file name and, for a fault in
 * the content, the line. The last two tests cover the step before reading: option against
 * variable, and the option taken off the command line.
 */
#include "definition_reader.h"

#include <gtest/gtest.h>
#include <string>

#include "definition_choice.h"
#include "test_support.h"

namespace {

// The issue's example, fuel included, with the timing table's 15 columns.
const std::string full_definition = std::string("# what the tables of my map mean\n") + TIMING_DEFINITION + R"(
[fuel]
unit = "%"
scale = 0.4
rows.values = [9.5, 8, 7, 6, 5, 4, 3, 2, 0.5]
)";

// The name only labels the case in a failing run. The message is compared whole, so any change of
// wording in the reader has to be made here too.
struct RefusalCase {
    const char* name;
    std::string text;
    std::string message;
};

const RefusalCase refusal_cases[] = {
    // counts
    {"a breakpoint short, on the line of the values",
     "[timing]\n\n\n\n\n\n\n\n\n\n\n\n[timing.columns]\nvalues = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14]\n",
     "map.toml:14: timing.columns.values holds 14 values; the timing table has 15 columns"},
    {"a breakpoint too many", "[fuel.rows]\nvalues = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]\n",
     "map.toml:2: fuel.rows.values holds 10 values; the fuel table has 9 rows"},
    {"one value", "[fuel.columns]\nvalues = [1]\n", "map.toml:2: fuel.columns.values holds 1 value; the fuel table has 9 columns"},
    {"no values", "timing.rows.values = []\n", "map.toml:1: timing.rows.values holds 0 values; the timing table has 14 rows"},
    {"a multi-line array is told at its start",
     "[fuel.rows]\nvalues = [\n  1, 2, 3,\n  4, 5, 6,\n  7, 8,\n]\n",
     "map.toml:2: fuel.rows.values holds 8 values; the fuel table has 9 rows"},

    // order
    {"a breakpoint repeated", "[fuel.rows]\nvalues = [1, 2, 3, 4, 4, 6, 7, 8, 9]\n",
     "map.toml:2: fuel.rows.values holds 4 twice in a row; breakpoints rise or fall strictly"},
    {"rising, then falling, at the falling value",
     "[fuel.columns]\nvalues = [\n  500, 1000, 1500,\n  2000, 1900,\n  3000, 3500, 4000, 4500]\n",
     "map.toml:4: fuel.columns.values falls from 2000 to 1900 where it rose before; breakpoints rise or fall strictly"},
    {"falling, then rising", "fuel.rows.values = [9, 8, 7, 6, 5, 4, 3, 2.5, 2.75]\n",
     "map.toml:1: fuel.rows.values rises from 2.5 to 2.75 where it fell before; breakpoints rise or fall strictly"},
    {"the first two equal", "fuel.rows.values = [1, 1, 2, 3, 4, 5, 6, 7, 8]\n",
     "map.toml:1: fuel.rows.values holds 1 twice in a row; breakpoints rise or fall strictly"},

    // unknown keys
    {"a table the maps do not have", "[timing]\nunit = \"deg\"\n\n[boost]\nunit = \"bar\"\n",
     "map.toml:4: boost is not a definition key; a definition takes timing, fuel"},
    {"a table's key", "[timing]\nname = \"Advance\"\nunits = \"deg\"\n",
     "map.toml:3: timing.units is not a definition key; timing takes name, unit, scale, offset, rows, columns"},
    {"an axis's key", "[fuel.columns]\nname = \"Engine speed\"\nstep = 500\n",
     "map.toml:3: fuel.columns.step is not a definition key; fuel.columns takes name, unit, values"},
    {"a quoted key with a control", "[fuel]\n\"a\\tb\" = 1\n",
     "map.toml:2: fuel.\"a\\x09b\" is not a definition key; fuel takes name, unit, scale, offset, rows, columns"},
    {"of two faults the first in the file", "[timing]\nzeta = 1\nalpha = 2\n",
     "map.toml:2: timing.zeta is not a definition key; timing takes name, unit, scale, offset, rows, columns"},

    // types
    {"a scale in quotes", "[timing]\nscale = \"0.75\"\n", "map.toml:2: timing.scale holds a string; it takes a number"},
    {"a name that is a number", "[fuel]\nname = 7\n", "map.toml:2: fuel.name holds an integer; it takes a string"},
    {"a unit that is a boolean", "[fuel.rows]\nunit = true\n", "map.toml:2: fuel.rows.unit holds a boolean; it takes a string"},
    {"a table that is a value", "timing = 4\n", "map.toml:1: timing holds an integer; it takes a table"},
    {"an axis that is an array of tables", "[[timing.rows]]\nname = \"Load\"\n",
     "map.toml:1: timing.rows holds an array; it takes a table"},
    {"values that are one number", "[fuel.rows]\nvalues = 9.5\n",
     "map.toml:2: fuel.rows.values holds a decimal; it takes an array of numbers"},
    {"a breakpoint in quotes, by its place", "fuel.rows.values = [1, 2, 3, \"4\", 5, 6, 7, 8, 9]\n",
     "map.toml:1: fuel.rows.values[3] holds a string; it takes a number"},
    {"a breakpoint that is a date", "fuel.rows.values = [1, 2, 3, 4, 5, 6, 7, 8, 1979-05-27]\n",
     "map.toml:1: fuel.rows.values[8] holds a date; it takes a number"},

    // numbers
    {"scale 0", "[timing]\nscale = 0\n", "map.toml:2: timing.scale is 0; every byte would show as the same value"},
    {"scale 0.0", "[fuel]\nscale = 0.0\n", "map.toml:2: fuel.scale is 0; every byte would show as the same value"},
    {"scale -0.0", "[fuel]\nscale = -0.0\n", "map.toml:2: fuel.scale is 0; every byte would show as the same value"},
    {"an offset of inf", "[fuel]\noffset = inf\n", "map.toml:2: fuel.offset is inf; it takes a finite number"},
    {"a breakpoint of nan", "fuel.rows.values = [1, 2, 3, 4, 5, 6, 7, 8, nan]\n",
     "map.toml:1: fuel.rows.values[8] is nan; it takes a finite number"},
    {"a scale beyond range", "[timing]\nscale = 2e9\n",
     "map.toml:2: timing.scale is 2000000000; numbers lie between -1000000000 and 1000000000"},

    // syntax, as toml++ words it
    {"a key without a value", "[timing]\nscale =\n", "map.toml:2: Error while parsing key-value pair: expected value, saw '\\n'"},
    {"a key given twice", "[timing]\nscale = 1\nscale = 2\n",
     "map.toml:3: Error while parsing key-value pair: cannot redefine existing integer 'scale'"},
};

}

TEST(ParseDefinition, RefusesWithFileLineAndWhat)
{
    for (const RefusalCase& c : refusal_cases) {
        SCOPED_TRACE(c.name);
        MapDefinition definition;
        // A mark set beforehand, to tell a definition left alone from one that was reset or partly
        // filled before the fault was found.
        definition.fuel.unit = "kept";
        Failure failure = parse_definition(c.text, "map.toml", definition);
        // Faults of syntax and faults of content share one code; only the message tells them
        // apart.
        EXPECT_EQ(failure.code, 22);
        EXPECT_FALSE(failure.host_error);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(definition.fuel.unit, "kept") << "a refused file changes nothing";
    }
}

TEST(ParseDefinition, ReadsEveryKey)
{
    MapDefinition definition;
    Failure failure = parse_definition(full_definition, "map.toml", definition);
    // Stops here on a refusal, since the checks below would otherwise report a row of defaults
    // that hide the real message.
    ASSERT_FALSE(failure.failed()) << failure.message;

    const TableDefinition& timing = definition.timing;
    EXPECT_TRUE(timing.given);
    EXPECT_EQ(timing.name, "Ignition advance");
    EXPECT_EQ(timing.unit, "deg");
    EXPECT_EQ(timing.scale, 0.75);
    EXPECT_EQ(timing.offset, -4);
    EXPECT_TRUE(timing.scaled);
    EXPECT_EQ(timing.rows.name, "Manifold pressure");
    EXPECT_EQ(timing.rows.unit, "kPa");
    // The sizes match the table, 14 rows and 15 columns, so columns.values[14] below is the last
    // breakpoint.
    EXPECT_EQ(timing.rows.values.size(), 14u);
    EXPECT_EQ(timing.rows.values.back(), 97);
    EXPECT_EQ(timing.columns.name, "Engine speed");
    EXPECT_EQ(timing.columns.values[7], 4100);
    EXPECT_EQ(timing.columns.values[14], 7650);

    const TableDefinition& fuel = definition.fuel;
    EXPECT_TRUE(fuel.given);
    // The fuel part of the text gives no name, no offset and no columns; these come back as an
    // empty name, an offset of 0 and an axis without breakpoints.
    EXPECT_EQ(fuel.name, "");
    // The exact comparison holds because the text and the literal both round to the same double; a
    // value kept as a float on the way would differ.
    EXPECT_EQ(fuel.scale, 0.4);
    EXPECT_EQ(fuel.offset, 0);
    EXPECT_EQ(fuel.rows.values, (std::vector<double> {9.5, 8, 7, 6, 5, 4, 3, 2, 0.5}));
    EXPECT_FALSE(fuel.columns.has_breakpoints());
}

TEST(ParseDefinition, WhatIsLeftOutShowsAsWithoutOne)
{
    // One object goes through all three files, so each check also depends on what the previous
    // parse left behind.
    MapDefinition definition;
    // A file with nothing but a comment is valid and gives neither table.
    ASSERT_FALSE(parse_definition("# nothing yet\n", "map.toml", definition).failed());
    EXPECT_FALSE(definition.given());

    ASSERT_FALSE(parse_definition("[fuel]\nunit = \"%\"\n", "map.toml", definition).failed());
    EXPECT_FALSE(definition.timing.given);
    EXPECT_TRUE(definition.fuel.given);
    EXPECT_FALSE(definition.fuel.scaled) << "a unit alone keeps % on the byte";
    // A scale that is left out reads as 1, which is why the flag scaled is needed to tell it from
    // a scale that was written.
    EXPECT_EQ(definition.fuel.scale, 1);

    ASSERT_FALSE(parse_definition("[fuel]\noffset = 0\n", "map.toml", definition).failed());
    // The parse before left this false, so true can only come from the offset line.
    EXPECT_TRUE(definition.fuel.scaled) << "an offset given, even 0, is the definition's word";
}

TEST(ReadDefinitionFile, NamesTheFileAsGiven)
{
    ScratchDir dir;
    std::string path = dir.file("bad.toml", "[timing]\nscale = 0\n");
    MapDefinition definition;
    Failure failure = read_definition_file(path.c_str(), definition);
    // The message starts with the full path handed in, not just the file's own name, and the line
    // follows after a colon.
    EXPECT_EQ(failure.message, path + ":2: timing.scale is 0; every byte would show as the same value");

    // The same definition is used again after the refusal, so this also shows that a failed read
    // does not spoil the next one.
    path = dir.file("good.toml", full_definition);
    failure = read_definition_file(path.c_str(), definition);
    EXPECT_FALSE(failure.failed()) << failure.message;
    EXPECT_EQ(definition.timing.columns.values[14], 7650);
}

TEST(ReadDefinitionFile, TheExampleDescribesBothTables)
{
    MapDefinition definition;
    // EXAMPLES_DIR has to be a string literal, as the compiler joins it to the file name. The
    // example is read where it lies, so an edit that breaks it fails here.
    Failure failure = read_definition_file(EXAMPLES_DIR "/map.toml", definition);
    ASSERT_FALSE(failure.failed()) << failure.message;
    // The example has to show every naming and axis feature: a name, a unit and breakpoints on
    // both axes for each table.
    for (const TableDefinition* table : {&definition.timing, &definition.fuel}) {
        EXPECT_FALSE(table->name.empty());
        EXPECT_FALSE(table->unit.empty());
        EXPECT_TRUE(table->rows.has_breakpoints());
        EXPECT_TRUE(table->columns.has_breakpoints());
    }
}

TEST(ReadDefinitionFile, MissingDirectoryAndEndlessFiles)
{
    ScratchDir dir;
    MapDefinition definition;
    // The scratch directory is new and nothing was written into it, so the file cannot exist.
    std::string missing = dir.path() + "/missing.toml";
    Failure failure = read_definition_file(missing.c_str(), definition);
    EXPECT_EQ(failure.code, 2);
    EXPECT_EQ(failure.message, "Could not open definition file " + missing);

    // On Linux a directory can be opened for reading and fails only at the read, so this takes
    // another path than the missing file but must end with the same code.
    failure = read_definition_file(dir.path().c_str(), definition);
    EXPECT_EQ(failure.code, 2) << "a directory";

    // This device never reaches an end, so the limit of 1048576 bytes, which is 1024 * 1024, has
    // to be applied while reading. A check that waited for the end of the file would hang the
    // test.
    failure = read_definition_file("/dev/zero", definition);
    EXPECT_EQ(failure.code, 22);
    EXPECT_EQ(failure.message, "/dev/zero: holds more than 1048576 bytes; a definition is far smaller");
}

TEST(DefinitionChoice, OptionThenVariable)
{
    // The contents are compared where a path is expected, and the pointer itself where none is,
    // because an unset choice is a null pointer and not an empty string.
    EXPECT_STREQ(choose_definition_path("a.toml", "b.toml"), "a.toml");
    EXPECT_STREQ(choose_definition_path(nullptr, "b.toml"), "b.toml");
    EXPECT_EQ(choose_definition_path(nullptr, ""), nullptr) << "empty is unset";
    EXPECT_EQ(choose_definition_path(nullptr, nullptr), nullptr);
}

TEST(DefinitionChoice, TakesTheOptionBeforeTheFiles)
{
    struct Case {
        std::vector<const char*> args;
        bool taken;
        // Index in argv of the first argument left for the program: 1 without the option, 3 when
        // the option and its path fill places 1 and 2.
        int first;
        const char* path;
    };
    // The option counts only directly after the program name. Behind a file it is left in place,
    // so first stays 1 and no path is set. An option without a path is the one refused form, and
    // for it only the return value is checked.
    const Case cases[] = {
        {{"mapdiff", "a.txt", "b.txt"}, true, 1, nullptr},
        {{"mapdiff", "-d", "map.toml", "a.txt", "b.txt"}, true, 3, "map.toml"},
        {{"mapdiff", "--definition", "map.toml", "a.txt"}, true, 3, "map.toml"},
        {{"mapdiff", "-d"}, false, 1, nullptr},
        {{"mapdiff", "a.txt", "-d", "map.toml"}, true, 1, nullptr},
        {{"mapdiff"}, true, 1, nullptr},
    };
    for (const Case& c : cases) {
        // The function takes char* as main does, so the cast is sound only while it does not write
        // to the strings. No null pointer ends this list, so the function has to go by the count.
        std::vector<char*> argv;
        for (const char* arg : c.args)
            argv.push_back(const_cast<char*>(arg));
        // A new option for each case, so a path from the case before cannot pass for one found
        // now.
        DefinitionOption option;
        SCOPED_TRACE(c.args.size());
        EXPECT_EQ(take_definition_option(static_cast<int>(argv.size()), argv.data(), option), c.taken);
        if (!c.taken)
            continue;
        EXPECT_EQ(option.first, c.first);
        if (c.path)
            EXPECT_STREQ(option.path, c.path);
        else
            EXPECT_EQ(option.path, nullptr);
    }
}
