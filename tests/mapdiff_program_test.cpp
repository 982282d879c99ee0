// Runs the built mapdiff on pairs of maps and images, and checks it against srecord.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "intel_hex.h"
#include "map_tables.h"
#include "program_sets.h"
#include "test_support.h"

namespace {

// fuel_rows limits the map text alone; image_of places the whole fuel table whatever it says.
struct Tables {
    TimingTable timing;
    FuelTable fuel;
    int fuel_rows = FUEL_ROWS; // rows written to a map text file
};

Tables base_tables()
{
    // Timing values run from 0x10 to 0x2B and fuel values from 0x40 to 0x88. The reports expected
    // below quote them: fuel row 1, column 2 is 0x4A and timing row 13, column 14 is 0x2B.
    Tables tables;
    for (int r = 0; r < TIMING_ROWS; ++r)
        for (int c = 0; c < TIMING_COLUMNS; ++c)
            tables.timing[r][c] = static_cast<std::int16_t>(0x10 + r + c);
    for (int r = 0; r < FUEL_ROWS; ++r)
        for (int c = 0; c < FUEL_COLUMNS; ++c)
            tables.fuel[r][c] = static_cast<std::int16_t>(0x40 + 8 * r + c);
    return tables;
}

// A negative value in the form a map may write it, such as -1.
std::string signed_form(int value)
{
    // A negative value gets a minus and its magnitude without leading zeros, as %X alone would
    // print the two's complement: -2 gives -2, while 5 gives 05.
    char text[8];
    std::snprintf(text, sizeof text, value < 0 ? "-%X" : "%02X", value < 0 ? -value : value);
    return text;
}

std::string tables_text(const Tables& tables)
{
    // The heading holds three numbers and each row ends in a note, so a map made here also shows
    // that neither disturbs the reading of the rows.
    return map_text({.timing = [&](int r, int c) { return int(tables.timing[r][c]); },
                     .fuel = [&](int r, int c) { return int(tables.fuel[r][c]); },
                     .fuel_rows = tables.fuel_rows,
                     .timing_heading = "Timing 1 2 3",
                     .blank_before_fuel = true,
                     .written = signed_form,
                     .note = [](MapTable, int) { return std::string(" ; row"); }});
}

EpromImage image_of(const Tables& tables, bool merged)
{
    // Lower bytes fall in C0..DF and top ones in 90..AF, and the values of base_tables stay below
    // both, so merging changes all 3072 lower bytes. The report on the unmerged image counts on
    // that one unbroken range.
    EpromImage image;
    // No byte of a lower quarter is that of the top quarter, tables or not.
    for (std::size_t a = 0; a < EPROM_BYTES; ++a)
        image.bytes[a] = static_cast<std::uint8_t>((a < TOP_QUARTER ? 0xC0 : 0x90) + a % 0x20);
    image.bytes[0x0FFF] = 0xC3;
    // The tables and the last byte go in before the mirroring; done after it, the copies in the
    // lower quarters would lack them.
    place_timing_table(image, tables.timing);
    place_fuel_table(image, tables.fuel);
    if (merged)
        mirror_top_quarter(image);
    return image;
}

std::string hex_text(const EpromImage& image)
{
    // The buffer is static and shared by all calls, so each call overwrites the text of the one
    // before; the returned string is a copy. format_intel_hex gives the length, so no closing NUL
    // is needed.
    static char text[HEX_FILE_CHARS];
    return std::string(text, format_intel_hex(image, text));
}

const std::string NO_TABLE_DIFFERENCES = "Timing table: no differences\n\nFuel table: no differences\n";

const std::string FUEL_GRID_HEADER = "     0  1  2  3  4  5  6  7  8\n";

std::string unchanged_fuel_row(int r)
{
    return " " + std::to_string(r) + "  .. .. .. .. .. .. .. .. ..\n";
}

struct PairCase {
    const char* name;
    std::string a;       // file name in the scratch directory
    std::string b;
    int status;
    std::string out;     // LF line ends here; the program's are CR LF
};

class MapdiffProgram : public ::testing::TestWithParam<ProgramSet> {};

}

INSTANTIATE_TEST_SUITE_P(Hosts, MapdiffProgram, ::testing::ValuesIn(program_sets()), program_set_name);

TEST_P(MapdiffProgram, ReportsPairs)
{
    ScratchDir dir;
    Tables base = base_tables();
    dir.file("base.txt", tables_text(base));
    dir.file("again.txt", "\r\n  \r\n" + tables_text(base));
    dir.file("base.hex", hex_text(image_of(base, true)));
    dir.file("unmerged.hex", hex_text(image_of(base, false)));

    Tables one_cell = base;
    one_cell.fuel[1][2] = 0x50;
    dir.file("one_cell.txt", tables_text(one_cell));

    Tables timing_cell = base;
    timing_cell.timing[13][14] = 0x05;
    dir.file("timing_cell.hex", hex_text(image_of(timing_cell, true)));

    Tables negative = base;
    // -1 against 0xFF in high.hex is the same image byte, so that cell gets a note but no
    // difference; -2 is FE and differs from FF by 1.
    negative.fuel[0][0] = -1;
    negative.fuel[8][8] = -2;
    dir.file("negative.txt", tables_text(negative));
    Tables high = base;
    high.fuel[0][0] = 0xFF;
    high.fuel[8][8] = 0xFF;
    dir.file("high.hex", hex_text(image_of(high, true)));

    Tables short_fuel = base;
    // Four of nine rows make the fuel table count as absent, while the timing table is still
    // compared.
    short_fuel.fuel_rows = 4;
    dir.file("short_fuel.txt", tables_text(short_fuel));

    EpromImage checksum = image_of(base, false);
    // The byte changes before the mirroring, so it reaches all four quarters and the report lists
    // 0x03FF, 0x07FF, 0x0BFF and 0x0FFF.
    checksum.bytes[0x0FFF] = 0x3C;
    mirror_top_quarter(checksum);
    dir.file("checksum.hex", hex_text(checksum));

    // No fuel byte of the base is 0, so all 81 cells differ. Cell addresses run on from 0x0EB8,
    // nine to a row, and B-A is minus the old byte: row 0, column 0 gives -40 and -64.
    Tables zero_fuel = base;
    for (auto& row : zero_fuel.fuel)
        row.fill(0);
    dir.file("zero_fuel.txt", tables_text(zero_fuel));
    std::string every_cell_out = "Timing table: no differences\n\nFuel table: 81 of 81 cells differ\n" + FUEL_GRID_HEADER;
    for (int r = 0; r < FUEL_ROWS; ++r)
        every_cell_out += " " + std::to_string(r) + "  00 00 00 00 00 00 00 00 00\n";
    every_cell_out += "row column address  A  B  B-A\n";
    for (int r = 0; r < FUEL_ROWS; ++r) {
        for (int c = 0; c < FUEL_COLUMNS; ++c) {
            char line[64];
            int a = base.fuel[r][c];
            std::snprintf(line, sizeof line, "%3d %6d  0x%04X %02X 00  -%02X %4d\n", r, c, 0x0EB8 + 9 * r + c, a, a, -a);
            every_cell_out += line;
        }
    }

    dir.file("one_cell.hex", hex_text(image_of(one_cell, true)));
    // The cell at 0x0EC3 has copies 0x400, 0x800 and 0xC00 lower. They lie outside the tables
    // proper, so they are listed as ranges, in rising order.
    std::string copies_out;
    for (const char* quarter : {"0x02C3", "0x06C3", "0x0AC3"})
        copies_out += quarter + std::string("         1 byte   A: 4A  B: 50  in the copy of the fuel table\n");

    const std::string one_cell_out = "Timing table: no differences\n\nFuel table: 1 of 81 cells differs\n"
        + FUEL_GRID_HEADER + unchanged_fuel_row(0) + " 1  .. .. 50 .. .. .. .. .. ..\n" + unchanged_fuel_row(2)
        + unchanged_fuel_row(3) + unchanged_fuel_row(4) + unchanged_fuel_row(5) + unchanged_fuel_row(6)
        + unchanged_fuel_row(7) + unchanged_fuel_row(8)
        + "row column address  A  B  B-A\n"
          "  1      2  0x0EC3 4A 50  +06   +6\n";

    std::string timing_grid = "     0  1  2  3  4  5  6  7  8  9 10 11 12 13 14\n";
    for (int r = 0; r < 13; ++r) {
        char label[4];
        std::snprintf(label, sizeof label, "%2d ", r);
        timing_grid += label + std::string(" .. .. .. .. .. .. .. .. .. .. .. .. .. .. ..\n");
    }
    const std::string timing_cell_heading = "Timing table: 1 of 210 cells differs\n";
    // The last row is left one cell short, so that the two cases using it can append the byte of
    // their own B: 05 one way round and 2B the other.
    const std::string timing_cell_grid = timing_grid + "13  .. .. .. .. .. .. .. .. .. .. .. .. .. .. ";

    const std::string quarters_merged =
        "Image A: the lower three quarters are copies of the top quarter, as after a merge.\n"
        "Image B: the lower three quarters are copies of the top quarter, as after a merge.\n";

    // Status 0 goes with no reported difference and 1 with at least one; a table that one side
    // alone holds counts as a difference, while one missing from both does not. The part on
    // quarters and bytes outside the tables is expected just when both sides are images.
    const PairCase cases[] = {
        {"identical maps", "base.txt", "again.txt", 0, NO_TABLE_DIFFERENCES},
        {"identical images", "base.hex", "base.hex", 0,
         NO_TABLE_DIFFERENCES + "\n" + quarters_merged + "Outside the tables: no differences\n"},
        {"map and its merged image", "base.txt", "base.hex", 0, NO_TABLE_DIFFERENCES},
        {"one cell of two maps", "base.txt", "one_cell.txt", 1, one_cell_out},
        {"every cell", "base.hex", "zero_fuel.txt", 1, every_cell_out},
        {"map against image", "base.txt", "timing_cell.hex", 1,
         timing_cell_heading + timing_cell_grid + "05\nrow column address  A  B  B-A\n"
                                                  " 13     14  0x0CEB 2B 05  -26  -38\n\nFuel table: no differences\n"},
        {"image against map", "timing_cell.hex", "base.txt", 1,
         timing_cell_heading + timing_cell_grid + "2B\nrow column address  A  B  B-A\n"
                                                  " 13     14  0x0CEB 05 2B  +26  +38\n\nFuel table: no differences\n"},
        {"values outside 00..FF compared as image bytes", "negative.txt", "high.hex", 1,
         "Timing table: no differences\n\nFuel table: 1 of 81 cells differs\n"
         "Note: A's row 0, column 0 holds -01, compared as FF, the byte an image gets.\n"
         "Note: A's row 8, column 8 holds -02, compared as FE, the byte an image gets.\n"
             + FUEL_GRID_HEADER + unchanged_fuel_row(0) + unchanged_fuel_row(1) + unchanged_fuel_row(2)
             + unchanged_fuel_row(3) + unchanged_fuel_row(4) + unchanged_fuel_row(5) + unchanged_fuel_row(6)
             + unchanged_fuel_row(7) + " 8  .. .. .. .. .. .. .. .. FF\n"
             + "row column address  A  B  B-A\n"
               "  8      8  0x0F08 FE FF  +01   +1\n"},
        {"table only one side holds", "short_fuel.txt", "base.hex", 1,
         "Timing table: no differences\n\nFuel table: not compared, only in B (A holds 4 of its 9 rows)\n"},
        {"table neither side holds", "short_fuel.txt", "short_fuel.txt", 0,
         "Timing table: no differences\n\nFuel table: not compared, in neither file (A holds 4 of its 9 rows, B 4)\n"},
        {"checksum outside the tables", "base.hex", "checksum.hex", 1,
         NO_TABLE_DIFFERENCES + "\n" + quarters_merged
             + "Outside the tables: 4 bytes differ in 4 ranges\n"
               "0x03FF         1 byte   A: C3  B: 3C\n"
               "0x07FF         1 byte   A: C3  B: 3C\n"
               "0x0BFF         1 byte   A: C3  B: 3C\n"
               "0x0FFF         1 byte   A: C3  B: 3C\n"},
        {"merged images whose tables differ", "base.hex", "one_cell.hex", 1,
         one_cell_out + "\n" + quarters_merged + "Outside the tables: 3 bytes differ in 3 ranges\n" + copies_out},
        {"unmerged image against its merged self", "unmerged.hex", "base.hex", 1,
         NO_TABLE_DIFFERENCES
             + "\nImage A: the lower three quarters differ from the top quarter.\n"
               "Image B: the lower three quarters are copies of the top quarter, as after a merge.\n"
               "Outside the tables: 3072 bytes differ in 1 range\n"
               "0x0000-0x0BFF 3072 bytes\n"},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = GetParam().run(&ProgramSet::mapdiff, {dir.path() + "/" + c.a, dir.path() + "/" + c.b});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, crlf(c.out));
        EXPECT_EQ(run.err, "");
    }
}

TEST_P(MapdiffProgram, Failures)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", tables_text(base_tables()));
    // An image file with nothing but the end record is accepted, so the cases that use it fail for
    // their other reason.
    std::string image = dir.file("image.hex", ":00000001FF\r\n");
    std::string missing = dir.path() + "/none.hex";
    const std::string usage = "Format is MAPDIFF FileA FileB: Invalid argument\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
        RunOptions options = {};
    };
    RunOptions full;
    full.stdout_path = "/dev/full";
    // The record in far.hex is well formed, its checksum DE completing the sum 22 of its other
    // bytes, but its address 0x1000 is one past the last byte of the image. /proc/self/mem can be
    // opened but not read from its start, which tells a read error from an open error; the status
    // and text vary by host.
    const Case cases[] = {
        {"no argument", {}, 22, usage},
        {"one argument", {map}, 22, usage},
        {"three arguments", {map, map, map}, 22, usage},
        {"A missing", {missing, map}, 2, "Could not open input file A: No such file or directory\r\n"},
        {"B missing", {map, missing}, 2, "Could not open input file B: No such file or directory\r\n"},
        {"B a directory", {image, dir.path()}, 2, "Could not open input file B: No such file or directory\r\n"},
        {"invalid value in B", {map, dir.file("bad.hex", "\r\n:01000000G7\r\n")}, 34,
         "Invalid value in hex file B: Result too large\r\n"},
        {"A beyond the image", {dir.file("far.hex", ":0110000011DE\r\n"), image}, 34,
         "Address out of range in hex file A: Result too large\r\n"},
        {"no table in A", {dir.file("notes.txt", "a note\r\n01 02 03\r\n"), map}, 23,
         "Could not locate timing or fuel data in text file A: \r\n"},
        {"A unreadable", {"/proc/self/mem", map}, GetParam().read_error_status,
         "Could not read input file A: " + GetParam().read_error_text + "\r\n"},
        {"stdout to /dev/full", {map, image}, 28, "Could not write output: No space left on device\r\n", full},
        {"both sides standard input", {"-", "-"}, 22,
         "Only one of FileA and FileB can be - (standard input): Invalid argument\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = GetParam().run(&ProgramSet::mapdiff, c.args, c.options);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

// - is standard input on either side, read like a file of those bytes.
TEST_P(MapdiffProgram, DashIsStandardInput)
{
    ScratchDir dir;
    Tables changed = base_tables();
    changed.timing[3][4] = 0x7E;
    std::string a = dir.file("a.txt", tables_text(base_tables()));
    std::string b = dir.file("b.txt", tables_text(changed));
    ProgramRun files = GetParam().run(&ProgramSet::mapdiff, {a, b});
    // Without this, two runs that failed alike would have equal output and pass the comparison
    // below.
    ASSERT_EQ(files.status, 1) << files.err;
    RunOptions a_on_stdin;
    a_on_stdin.stdin_data = tables_text(base_tables());
    RunOptions b_on_stdin;
    b_on_stdin.stdin_data = tables_text(changed);
    // Each pair keeps the other side as a file, so a mix-up of the two sides would swap the
    // columns A and B of the report.
    for (const auto& [args, options] : {std::pair{std::vector<std::string>{"-", b}, a_on_stdin},
                                        std::pair{std::vector<std::string>{a, "-"}, b_on_stdin}}) {
        ProgramRun run = GetParam().run(&ProgramSet::mapdiff, args, options);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, files.out);
    }
}

// Typed into the host's shell, which empties the output before the program
// starts: the emptied input would read as a file without tables.
TEST_P(MapdiffProgram, InputThatIsTheOutputIsRefused)
{
    for (char side : {'A', 'B'}) {
        SCOPED_TRACE(side);
        ScratchDir dir;
        std::string a = dir.file("a.hex", hex_text(image_of(base_tables(), false)));
        std::string b = dir.file("b.txt", tables_text(base_tables()));
        // The refusal must name the side, so each round points the output at a different one of
        // the two files.
        std::string output = side == 'A' ? a : b;
        ProgramRun run = GetParam().run_in_shell(&ProgramSet::mapdiff, {a, b}, output);
        EXPECT_EQ(run.status, 22);
        EXPECT_EQ(run.err, std::string("Input file ") + side + " is output file: Invalid argument\r\n");
        // The shell has already emptied the file, and the program must add nothing to it.
        EXPECT_EQ(read_file(output), "");
    }

    // Another file in the same folder is no such case.
    ScratchDir dir;
    std::string map = dir.file("map.txt", tables_text(base_tables()));
    std::string output = dir.path() + "/changes.txt";
    ProgramRun run = GetParam().run_in_shell(&ProgramSet::mapdiff, {map, map}, output);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(output), crlf(NO_TABLE_DIFFERENCES));
}

namespace {

std::string run_command(const std::string& command)
{
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char buffer[4096];
    // Reads until fread returns 0 and appends by count, since the output of srec_cat is binary and
    // may hold NUL bytes.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The addresses srec_cmp lists as different: ranges "0x1a - 0x3ff" and single "0xfff".
std::set<unsigned> srec_cmp_addresses(const std::string& a, const std::string& b)
{
    std::string out = run_command("srec_cmp " + a + " -intel " + b + " -intel -v");
    std::set<unsigned> addresses;
    std::size_t start = out.find("Different:");
    EXPECT_NE(start, std::string::npos) << out;
    if (start == std::string::npos)
        return addresses;
    // The search starts at the heading, so numbers printed before it are not taken for addresses.
    const char* at = out.c_str() + start;
    // end marks where a number stopped. For 0x1a - 0x3ff it points at the blank, hyphen, blank and
    // 0x, five characters that are skipped to read 3ff; both ends belong to the range. at then
    // moves past what was read, so the second number is not taken as an address of its own.
    while ((at = std::strstr(at, "0x")) != nullptr) {
        char* end;
        unsigned first = static_cast<unsigned>(std::strtoul(at + 2, &end, 16));
        unsigned last = first;
        if (std::strncmp(end, " - 0x", 5) == 0)
            last = static_cast<unsigned>(std::strtoul(end + 5, &end, 16));
        for (unsigned address = first; address <= last; ++address)
            addresses.insert(address);
        at = end;
    }
    return addresses;
}

std::vector<std::uint8_t> srec_cat_bytes(const std::string& hex)
{
    // The caller indexes the result by address, which holds as long as the hex file covers the
    // image from address 0; it checks the size first.
    std::string out = run_command("srec_cat " + hex + " -intel -o - -binary");
    return {out.begin(), out.end()};
}

}

TEST_P(MapdiffProgram, ReportsWhatSrecordFindsInRandomImages)
{
    // The fixed seed gives the same images each time, so a failing round can be repeated.
    std::mt19937 random(1102);
    ScratchDir dir;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        EpromImage a;
        for (std::uint8_t& byte : a.bytes)
            byte = static_cast<std::uint8_t>(random());
        EpromImage b = a;
        // Runs of changed bytes anywhere, tables and their edges included.
        int runs = 1 + static_cast<int>(random() % 40);
        for (int run = 0; run < runs; ++run) {
            std::size_t at = random() % EPROM_BYTES;
            // Every fourth run may reach 40 bytes and the others 3, so ranges fall on both sides
            // of the eight-byte limit for showing bytes.
            std::size_t length = 1 + random() % (run % 4 == 0 ? 40 : 3);
            // Adding 1 to 255 modulo 256 changes the byte whatever it was, though a later run over
            // the same place may bring it back; srec_cmp, not this loop, therefore gives the
            // expected addresses.
            for (std::size_t i = at; i < std::min(at + length, EPROM_BYTES); ++i)
                b.bytes[i] = static_cast<std::uint8_t>(b.bytes[i] + 1 + random() % 255);
        }
        std::string path_a = dir.file("a.hex", hex_text(a));
        std::string path_b = dir.file("b.hex", hex_text(b));

        ProgramRun run = GetParam().run(&ProgramSet::mapdiff, {path_a, path_b});
        ASSERT_EQ(run.status, 1) << run.err;
        std::vector<std::uint8_t> bytes_a = srec_cat_bytes(path_a), bytes_b = srec_cat_bytes(path_b);
        ASSERT_EQ(bytes_a.size(), EPROM_BYTES);
        ASSERT_EQ(bytes_b.size(), EPROM_BYTES);

        std::set<unsigned> reported;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            ASSERT_EQ(line.back(), '\r');
            line.pop_back();
            unsigned row, column, address, byte_a, byte_b, hex_difference;
            char sign;
            // sscanf sets used only when all before %n matched, so -1 marks a line that is not a
            // cell line, and equality with the line's length rules out text after it.
            int difference, used = -1;
            std::sscanf(line.c_str(), "%u %u 0x%4x %2x %2x %c%2x %d%n", &row, &column, &address, &byte_a, &byte_b,
                        &sign, &hex_difference, &difference, &used);
            if (used == static_cast<int>(line.size())) {
                EXPECT_TRUE(reported.insert(address).second) << line;
                EXPECT_EQ(byte_a, bytes_a[address]) << line;
                EXPECT_EQ(byte_b, bytes_b[address]) << line;
                continue;
            }
            // Headings, grid rows and the lines on the quarters do not start with an address and
            // are passed over.
            if (!line.starts_with("0x"))
                continue;
            // A range: "0xFIRST-0xLAST  N bytes" or "0xFIRST  1 byte", short ones with their bytes.
            unsigned first, last, size;
            // A single address fails at the hyphen and so falls through to the second pattern; the
            // empty branch is for ranges, whose three numbers are already in place.
            if (std::sscanf(line.c_str(), "0x%4x-0x%4x %u bytes%n", &first, &last, &size, &used) == 3) {
            } else if (std::sscanf(line.c_str(), "0x%4x 1 byte%n", &first, &used) == 1) {
                last = first;
                size = 1;
            } else {
                ADD_FAILURE() << "not a range: " << line;
                continue;
            }
            EXPECT_EQ(size, last - first + 1) << line;
            std::istringstream shown(line.substr(static_cast<std::size_t>(used)));
            // Then, for short ranges, "A: bytes  B: bytes", and a note for a range within a table's copy.
            std::string word;
            std::vector<unsigned> shown_a(size), shown_b(size);
            // The next word decides: A: opens the bytes, and anything else is the start of a note.
            // If the line is over, word stays empty.
            shown >> word;
            bool with_bytes = word == "A:";
            if (with_bytes) {
                for (unsigned& byte : shown_a)
                    shown >> std::hex >> byte;
                shown >> word;
                EXPECT_EQ(word, "B:") << line;
                for (unsigned& byte : shown_b)
                    shown >> std::hex >> byte;
                EXPECT_TRUE(shown) << line;
                // Extraction at the end of the line leaves the string as it was, so without this
                // the B: would be taken for a note.
                word.clear();
                shown >> word;
            }
            std::string note = word;
            // getline takes the rest of the note with its leading blank, so joining it to the
            // first word restores the spacing; blanks at the end are dropped.
            for (std::getline(shown, word); !word.empty() && word.back() == ' ';)
                word.pop_back();
            note += word;
            // Moves the address to the same place in the top quarter, where the tables are: 0x02C3
            // becomes 0x0EC3.
            unsigned top = first % QUARTER_BYTES + TOP_QUARTER;
            bool in_copy = first < TOP_QUARTER && first / QUARTER_BYTES == last / QUARTER_BYTES;
            // The whole range has to lie in the copy: 0x0C1A + 210 - 1 is 0x0CEB, and 0x0EB8 + 81
            // - 1 is 0x0F08. With one byte beyond either end no note is expected.
            bool in_timing_copy = in_copy && top >= 0x0C1A && last % QUARTER_BYTES + TOP_QUARTER <= 0x0CEB;
            bool in_fuel_copy = in_copy && top >= 0x0EB8 && last % QUARTER_BYTES + TOP_QUARTER <= 0x0F08;
            EXPECT_EQ(note, in_timing_copy ? "in the copy of the timing table"
                          : in_fuel_copy   ? "in the copy of the fuel table"
                                           : "") << line;
            // Short ranges show their bytes.
            EXPECT_EQ(with_bytes, size <= 8) << line;
            for (unsigned i = 0; i < size; ++i) {
                // The set spans cell lines and ranges alike, so a byte listed in both would fail
                // here.
                EXPECT_TRUE(reported.insert(first + i).second) << line;
                if (with_bytes) {
                    EXPECT_EQ(shown_a[i], bytes_a[first + i]) << line;
                    EXPECT_EQ(shown_b[i], bytes_b[first + i]) << line;
                }
            }
        }
        // Equality works both ways: mapdiff may leave out no address that srec_cmp finds and may
        // add none.
        EXPECT_EQ(reported, srec_cmp_addresses(path_a, path_b));
    }
}
