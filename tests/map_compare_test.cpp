/*
 * Tests how a map is read from a file, as an Intel HEX image or as text, and how two of them are
 * compared. The loading tests write their input to a scratch file and check the failure, the kind
 * and the tables that come back. The comparison tests build tables and images in memory, first for
 * single tables and address ranges, then for whole sources, where the results come together in one
 * verdict. Sources and comparisons are static and used for several calls, so a call has to replace
 * what the one before it left.
 */
#include "map_compare.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "intel_hex.h"
#include "map_source.h"
#include "test_support.h"

namespace {

// The formatter's return value is the text's length, so the string takes just that part of the
// buffer.
std::string hex_of(const EpromImage& image)
{
    char text[HEX_FILE_CHARS];
    return std::string(text, format_intel_hex(image, text));
}

// A map text file of rows whose values count up from start, one row per line.
std::string map_rows(int timing_rows, int fuel_rows, int start = 0)
{
    // Fuel values go on where the timing values stop: after 14 rows of 15 the first one is 210.
    int fuel_start = start + timing_rows * TIMING_COLUMNS;
    return map_text({.timing = [start](int r, int c) { return start + r * TIMING_COLUMNS + c; },
                     .fuel = [fuel_start](int r, int c) { return fuel_start + r * FUEL_COLUMNS + c; },
                     .timing_rows = timing_rows,
                     .fuel_rows = fuel_rows,
                     .timing_heading = "",
                     .fuel_heading = "",
                     .blank_before_fuel = true});
}

// One input and what loading it must give. A null message skips that check; the kind is compared
// even when loading fails, the row counts are not.
struct SourceCase {
    const char* name;
    std::string content;
    int code;
    const char* message;
    SourceKind kind;
    int timing_rows;
    int fuel_rows;
};

TEST(LoadMapSource, TellsTheKindAndReadsTheTables)
{
    EpromImage image;
    image.bytes[cell_address({MapTable::Timing, 0, 0})] = 0x42;
    image.bytes[cell_address({MapTable::Fuel, 8, 8})] = 0x99;
    // One full table is enough for a map text: 13 timing rows load beside 9 fuel rows, and 4 fuel
    // rows beside 14 timing rows, but 13 and 8 together fail with code 23. An image has both
    // tables in full, even when it holds no data.
    const SourceCase cases[] = {
        {"image", hex_of(image), 0, nullptr, SourceKind::Image, 14, 9},
        {"image after blank lines", " \t\r\n\r\n" + hex_of(image), 0, nullptr, SourceKind::Image, 14, 9},
        {"empty image is zeros", ":00000001FF\r\n", 0, nullptr, SourceKind::Image, 14, 9},
        // The line that told the kind is a row and must count.
        {"map", map_rows(14, 9), 0, nullptr, SourceKind::MapText, 14, 9},
        {"map without fuel rows", map_rows(14, 4), 0, nullptr, SourceKind::MapText, 14, 4},
        {"map without timing rows", map_rows(13, 9), 0, nullptr, SourceKind::MapText, 13, 9},
        {"map of no table", map_rows(13, 8), 23, "Could not locate timing or fuel data in text file", SourceKind::MapText,
         13, 8},
        {"empty file", "", 23, "Could not locate timing or fuel data in text file", SourceKind::MapText, 0, 0},
        {"colon after white space is no record", "  " + hex_of(image), 23,
         "Could not locate timing or fuel data in text file", SourceKind::MapText, 0, 0},
        {"invalid value", "\r\n:0200000012G4\r\n", 34, "Invalid value in hex file", SourceKind::Image, 0, 0},
        {"address out of range", ":02FFFF001234\r\n", 34, "Address out of range in hex file", SourceKind::Image, 0, 0},
    };
    ScratchDir scratch;
    for (const SourceCase& test : cases) {
        SCOPED_TRACE(test.name);
        static MapSource source;
        Failure failure = load_map_source(scratch.file("input", test.content).c_str(), source);
        EXPECT_EQ(failure.code, test.code);
        if (test.message) {
            EXPECT_EQ(failure.message, test.message);
        }
        EXPECT_EQ(source.kind, test.kind);
        if (failure.failed())
            continue;
        EXPECT_EQ(source.timing.rows, test.timing_rows);
        EXPECT_EQ(source.fuel.rows, test.fuel_rows);
        // The size leaves out the image without data, whose cells do not hold the two marked
        // values.
        if (test.kind == SourceKind::Image && test.content.size() > 100) {
            EXPECT_EQ(source.timing.table[0][0], 0x42);
            EXPECT_EQ(source.fuel.table[8][8], 0x99);
        } else if (test.kind == SourceKind::MapText) {
            EXPECT_EQ(source.timing.table[0][0], 0);
            EXPECT_EQ(source.timing.table[1][0], 15);
        }
    }
}

TEST(LoadMapSource, ReadsAMapAsMapmergeDoes)
{
    // Surplus rows are passed over, notes and odd lines are no rows, values keep their sign.
    std::string text = "Heading 1 2 3\r\n" + map_rows(14, 0) + "-1 0x7F 0a" + std::string(6, ' ') + "01 02 03 04 05 06\r\n"
        + map_rows(0, 9).substr(2) + map_rows(14, 9, 0x55);
    ScratchDir scratch;
    static MapSource source;
    ASSERT_FALSE(load_map_source(scratch.file("map.txt", text).c_str(), source).failed());
    EXPECT_EQ(source.timing.table[13][14], 14 * 15 - 1);
    EXPECT_EQ(source.fuel.table[0][0], -1);
    EXPECT_EQ(source.fuel.table[0][1], 0x7F);
    EXPECT_EQ(source.fuel.table[0][2], 0x0A);
    EXPECT_EQ(source.fuel.table[1][0], 0);
    // Table row 8 is the block's row 7, so its last value is 7 * 9 + 8 = 71.
    EXPECT_EQ(source.fuel.table[8][8], 71);
}

TEST(LoadMapSource, FailsOnAMissingFileWithoutEndingTheRun)
{
    static MapSource source;
    Failure failure = load_map_source("/nonexistent/map.txt", source);
    EXPECT_EQ(failure.code, 2);
    EXPECT_EQ(failure.message, "Could not open input file");
    // A directory must fail like a missing file, with 2, and not with the 23 of an empty map.
    failure = load_map_source("/", source);
    EXPECT_EQ(failure.code, 2);
}

TEST(CompareTables, ListsChangedCellsAsTheirImageBytes)
{
    // Cells are compared as bytes: -1 and 0xFF are equal, and -15 becomes 0xF1, so 0xF0 against it
    // differs by -1. Differences are b less a, and changes come in row order. The last cell's
    // address is 0x0C1A + 13 * 15 + 14 = 0x0CEB.
    TimingTable a {}, b {};
    a[0][0] = -1;
    b[0][0] = 0xFF; // the same byte
    a[2][3] = 0x10;
    b[2][3] = 0x0E;
    b[13][14] = 0x80;
    a[5][5] = -15; // 0xF1
    b[5][5] = 0xF0;
    TableChanges changes = compare_timing_tables(a, b);
    ASSERT_EQ(changes.count, 3);
    const CellChange& first = changes.list()[0];
    EXPECT_EQ(first.row, 2);
    EXPECT_EQ(first.column, 3);
    EXPECT_EQ(first.address, 0x0C1A + 2 * 15 + 3);
    EXPECT_EQ(first.a, 0x10);
    EXPECT_EQ(first.b, 0x0E);
    EXPECT_EQ(first.difference(), -2);
    EXPECT_EQ(changes.list()[1].a, 0xF1);
    EXPECT_EQ(changes.list()[1].difference(), -1);
    EXPECT_EQ(changes.list()[2].address, 0x0CEB);
    EXPECT_EQ(changes.list()[2].difference(), 0x80);

    OddValues odd = values_outside_bytes(a);
    ASSERT_EQ(odd.count, 2);
    EXPECT_EQ(odd.list()[0].row, 0);
    EXPECT_EQ(odd.list()[1].value, -15);
    EXPECT_EQ(values_outside_bytes(b).count, 0);

    FuelTable fa {}, fb {};
    for (auto& row : fb)
        row.fill(1);
    TableChanges all = compare_fuel_tables(fa, fb);
    ASSERT_EQ(all.count, 81);
    EXPECT_EQ(all.list()[80].address, 0x0F08);
    EXPECT_EQ(all.list()[80].row, 8);
    EXPECT_EQ(all.list()[80].column, 8);
}

TEST(DifferingRanges, SplitAtTheTablesAndCoverTheEnds)
{
    EpromImage a, b;
    // 0xC19 and 0xC1A are neighbours, but 0xC1A is the first timing byte, so the range ends before
    // it. 0xCEB and 0xF08 are the last bytes of the two tables and are left out too. The gap at
    // 0x002 parts the first two ranges.
    for (std::size_t address : {0x000u, 0x001u, 0x003u, 0xC19u, 0xC1Au, 0xCEBu, 0xCECu, 0xF08u, 0xF09u, 0xFFFu})
        b.bytes[address] = 1;
    AddressRanges ranges = differing_ranges_outside_tables(a, b);
    const AddressRange expected[] = {{0x000, 0x001}, {0x003, 0x003}, {0xC19, 0xC19},
                                     {0xCEC, 0xCEC}, {0xF09, 0xF09}, {0xFFF, 0xFFF}};
    ASSERT_EQ(ranges.count, 6);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(ranges.list()[i].first, expected[i].first) << i;
        EXPECT_EQ(ranges.list()[i].last, expected[i].last) << i;
    }
    b.bytes.fill(7);
    ranges = differing_ranges_outside_tables(a, b);
    ASSERT_EQ(ranges.count, 3);
    // With the whole image changed, the tables cut it into three ranges; the first runs from 0 to
    // 0xC19.
    EXPECT_EQ(ranges.list()[0].size(), 0xC1Au);
    EXPECT_EQ(ranges.list()[2].last, 0xFFF);
}

TEST(DifferingRanges, TellTheCopiesOfTheTablesInTheLowerQuarters)
{
    struct Case {
        AddressRange range;
        std::optional<MapTable> copy;
    };
    // A quarter is 0x400 bytes, so the timing table at 0xC1A has copies at 0x01A, 0x41A and 0x81A,
    // and the fuel table at 0xEB8 has them at 0x2B8, 0x6B8 and 0xAB8. A range counts as part of a
    // copy only if it lies wholly inside.
    const Case cases[] = {
        {{0x001A, 0x00EB}, MapTable::Timing},
        {{0x0419, 0x041A}, std::nullopt}, // begins before the copy
        {{0x08EB, 0x08EC}, std::nullopt}, // ends after it
        {{0x0AB8, 0x0B08}, MapTable::Fuel},
        {{0x0308, 0x0308}, MapTable::Fuel},
        {{0x02B8, 0x06B8}, std::nullopt}, // across quarters
        {{0x0EB8, 0x0EB8}, std::nullopt}, // the top quarter holds the tables themselves
        {{0x0100, 0x0110}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table_copy_holding(c.range), c.copy) << std::hex << c.range.first << "-" << c.range.last;
}

TEST(DifferingRanges, HoldTheMostRangesAnImageCanHave)
{
    EpromImage a, b;
    // Changing every second byte keeps the ranges from joining, so each is one byte long.
    for (std::size_t address = 0; address < EPROM_BYTES; address += 2)
        b.bytes[address] = 1;
    AddressRanges ranges = differing_ranges_outside_tables(a, b);
    int outside = 0;
    for (std::size_t address = 0; address < EPROM_BYTES; address += 2)
        outside += !in_tables(address);
    EXPECT_EQ(ranges.count, outside);
    for (const AddressRange& range : ranges.list())
        EXPECT_EQ(range.size(), 1u);
}

TEST(CompareMapSources, TellsTablesOneSideLacksAndImageChecks)
{
    static MapSource map, image, merged;
    map.kind = SourceKind::MapText;
    map.timing.rows = 14;
    map.fuel.rows = 3;
    image.kind = SourceKind::Image;
    image.timing.rows = 14;
    image.fuel.rows = 9;
    // This byte lies in the lowest quarter. Mirroring overwrites it in merged, so image alone has
    // differing quarters, and the two sources differ at this one address. The copy must be made
    // before mirroring, or both would be the same.
    image.image.bytes[0x0005] = 1;
    merged = image;
    mirror_top_quarter(merged.image);

    static MapComparison comparison;
    // The map has 3 of the 9 fuel rows, so that table cannot be compared, yet it counts as a
    // difference. A text on one side also means that there are no two images to check.
    compare_map_sources(map, image, comparison);
    EXPECT_TRUE(comparison.timing.compared());
    EXPECT_FALSE(comparison.timing.differs());
    EXPECT_FALSE(comparison.fuel.compared());
    EXPECT_TRUE(comparison.fuel.differs());
    EXPECT_FALSE(comparison.images);
    EXPECT_TRUE(comparison.differs());

    compare_map_sources(image, merged, comparison);
    EXPECT_TRUE(comparison.images);
    EXPECT_TRUE(comparison.lower_quarters_differ_a);
    EXPECT_FALSE(comparison.lower_quarters_differ_b);
    EXPECT_FALSE(comparison.timing.differs());
    ASSERT_EQ(comparison.outside_tables.count, 1);
    EXPECT_EQ(comparison.outside_tables.list()[0].first, 0x0005);
    EXPECT_TRUE(comparison.differs());

    compare_map_sources(merged, merged, comparison);
    EXPECT_FALSE(comparison.differs());
}

}
