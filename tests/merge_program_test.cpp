// Runs the built mapmerge and timmerge on small fixtures.
#include <algorithm>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "program_sets.h"
#include "test_support.h"

namespace {

using Image = std::array<unsigned char, 4096>;

// With 15 columns c stays below 16, so no two cells share a value and a swapped row or column
// shows. The largest is 13 * 16 + 14 = 222, which fits a byte.
int timing_value(int r, int c) { return r * 16 + c; }
// Nine columns with a step of 9 per row, so the values run without a gap from 0x80 to 0x80 + 8 * 9
// + 8 = 208, each used once.
int fuel_value(int r, int c) { return 0x80 + r * 9 + c; }

// A blank after every row, and a note after the first.
const MapText MERGE_MAP = {.timing = timing_value,
                           .fuel = fuel_value,
                           .timing_heading = "Timing map",
                           .fuel_heading = "Fuel map",
                           .blank_before_fuel = true,
                           .note = [](MapTable table, int r) {
                               return std::string(table == MapTable::Timing && r == 0 ? " ; idle" : " ");
                           }};

// Rows from to to, each table's under its heading, to build maps of rows missing or out of order.
std::string timing_rows(int from, int to)
{
    // The row at to is left out: timing_rows(0, 13) gives 13 rows, one too few for a whole table.
    return "Timing map\r\n" + map_text_rows(MERGE_MAP, MapTable::Timing, from, to);
}

// Begins with an empty line, so it can be put behind other rows as in a full map.
std::string fuel_rows(int from, int to)
{
    return "\r\nFuel map\r\n" + map_text_rows(MERGE_MAP, MapTable::Fuel, from, to);
}

// Objects at this level are set up in the order they are written, so this must stand after
// MERGE_MAP, which it is made from, and before failure_cases, which copies it.
const std::string FULL_MAP = map_text(MERGE_MAP);

// What a merge of FULL_MAP into an image that held `before` must give.
Image merged_image(const Image& before, bool with_fuel)
{
    Image image = before;
    // Row by row, 15 bytes each, from 0x0C1A: row 1, column 2 lands at 0x0C1A + 17 = 0x0C2B and
    // holds 18. The last cell is at 0x0CEB.
    for (int r = 0; r < 14; ++r)
        for (int c = 0; c < 15; ++c)
            image[static_cast<std::size_t>(0x0C1A + 15 * r + c)] = static_cast<unsigned char>(timing_value(r, c));
    // timmerge leaves the fuel table alone, so without this step the bytes from 0x0EB8 to 0x0F08
    // stay as they were in before.
    if (with_fuel) {
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c)
                image[static_cast<std::size_t>(0x0EB8 + 9 * r + c)] = static_cast<unsigned char>(fuel_value(r, c));
    }
    // The last kilobyte is copied over the three below it, so the first timing cell also stands at
    // 0x001A, 0x041A and 0x081A. This must come after the tables are written, or the copies would
    // hold the old bytes. Nothing of the lower three kilobytes of before survives.
    for (std::size_t a = 0; a < 1024; ++a)
        image[a] = image[0x400 + a] = image[0x800 + a] = image[0xC00 + a];
    return image;
}

// Reads Intel HEX with srecord, a peer that checks every checksum.
Image decode_with_srec_cat(const ScratchDir& dir, const std::string& hex)
{
    std::string path = dir.file("decode.hex", hex);
    // The first lone dash sends the output to standard output, where the pipe picks it up as plain
    // bytes.
    std::string command = "srec_cat " + path + " -intel -o - -binary";
    Image image {};
    std::FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::size_t n = std::fread(image.data(), 1, image.size(), pipe);
    EXPECT_EQ(n, image.size());
    // Together with the count above this fixes the length at exactly 4096: fread alone would not
    // notice bytes beyond the array.
    EXPECT_EQ(std::fgetc(pipe), EOF);
    // pclose gives the exit status of srec_cat, so a file it rejects fails here even if it wrote
    // enough bytes.
    EXPECT_EQ(pclose(pipe), 0);
    return image;
}

// Writes the expected file on its own, without the programs' formatter, so that a mistake there
// cannot hide on both sides. Each record carries 16 bytes and takes 45 characters with its CR LF.
std::string hex_of(const Image& image)
{
    std::string text;
    for (std::size_t a = 0; a < image.size(); a += 16) {
        char line[64];
        // The checksum covers the length byte 16, both address bytes, the record type, which is 0
        // and adds nothing, and then the data.
        std::size_t sum = 16 + (a >> 8) + (a & 0xFF);
        int n = std::snprintf(line, sizeof line, ":10%04zX00", a);
        text.append(line, static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < 16; ++i) {
            std::snprintf(line, sizeof line, "%02X", image[a + i]);
            text += line;
            sum += image[a + i];
        }
        // Two's complement of the low byte of the sum. For 16 zeros at address 0 the sum is 0x10
        // and the checksum F0. The outer mask is for a low byte of 0, where 0x100 - 0 would
        // otherwise print three digits.
        std::snprintf(line, sizeof line, "%02X\r\n", static_cast<unsigned>((0x100 - (sum & 0xFF)) & 0xFF));
        text += line;
    }
    return text + ":00000001FF\r\n";
}

// Mixing in the address shifted by four makes neighbouring pages differ: byte 0 is 0, byte 0x100
// is 0x110 cut to 0x10. A record put at the wrong address is therefore noticed.
Image patterned_image()
{
    Image image;
    for (std::size_t a = 0; a < image.size(); ++a)
        image[a] = static_cast<unsigned char>(a ^ (a >> 4));
    return image;
}

using Program = const std::string ProgramSet::*;
// Pointers to members, so one table of cases serves every host: the set being tested supplies its
// own path or name for the program.
constexpr Program MAPMERGE = &ProgramSet::mapmerge;
constexpr Program TIMMERGE = &ProgramSet::timmerge;

struct MergeCase {
    const char* name;
    Program program;
    std::vector<std::string> args; // "HEX" and "MAP" stand for the fixture files
    std::string hex;
    std::string map;
    int status;
    // All that standard error must hold, line end included.
    std::string err;
};

const std::string MAPMERGE_USAGE = "Format is MAPMERGE HexFile TextFile [> OutFile]: Invalid argument\r\n";
const std::string TIMMERGE_USAGE = "Format is TIMMERGE HexFile TextFile [> OutFile]: Invalid argument\r\n";
const std::string NO_HEX = "Could not open input hex file: No such file or directory\r\n";
const std::string NO_MAP = "Could not open input text file: No such file or directory\r\n";
const std::string BAD_VALUE = "Invalid value in hex file: Result too large\r\n";

// Several cases carry two faults, and the expected message fixes which is found first. A missing
// map is reported even though the hex holds an invalid digit, so both files are opened before
// either is read; with both open, the bad digit comes before the short map. An empty hex file is
// valid, which lets the later cases get as far as the map. The record for 0x1000 has a right
// checksum (01 + 10 + 11 = 22, so DE), and only its address, the first past 4096 bytes, is wrong.
const MergeCase failure_cases[] = {
    // arguments
    {"no argument", MAPMERGE, {}, "", FULL_MAP, 22, MAPMERGE_USAGE},
    {"one argument", MAPMERGE, {"HEX"}, "", FULL_MAP, 22, MAPMERGE_USAGE},
    {"three arguments", MAPMERGE, {"HEX", "MAP", "MAP"}, "", FULL_MAP, 22, MAPMERGE_USAGE},
    {"timmerge, one argument", TIMMERGE, {"HEX"}, "", FULL_MAP, 22, TIMMERGE_USAGE},

    // opening, hex file first
    {"missing hex file", MAPMERGE, {"missing.hex", "missing.txt"}, "", "", 2, NO_HEX},
    {"hex file is a directory", MAPMERGE, {".", "MAP"}, "", FULL_MAP, 2, NO_HEX},
    {"missing map file", MAPMERGE, {"HEX", "missing.txt"}, "", "", 2, NO_MAP},
    {"map file is a directory", TIMMERGE, {"HEX", "."}, "", "", 2, NO_MAP},
    {"map not found before the hex is read", MAPMERGE, {"HEX", "missing.txt"}, ":01000000G7\r\n", "", 2, NO_MAP},

    // contents, hex file first
    {"invalid hex value before a short map", MAPMERGE, {"HEX", "MAP"}, ":01000000G7\r\n", "", 34, BAD_VALUE},
    {"address beyond the image", TIMMERGE, {"HEX", "MAP"}, ":0110000011DE\r\n", FULL_MAP, 34,
     "Address out of range in hex file: Result too large\r\n"},
    {"13 timing rows", MAPMERGE, {"HEX", "MAP"}, "", timing_rows(0, 13) + fuel_rows(0, 9), 23,
     "Could not locate all timing and fuel data in text file: \r\n"},
    {"13 timing rows, timmerge", TIMMERGE, {"HEX", "MAP"}, "", timing_rows(0, 13) + fuel_rows(0, 9), 23,
     "Could not locate all timing data in text file: \r\n"},
    {"no fuel rows", MAPMERGE, {"HEX", "MAP"}, "", timing_rows(0, 14), 23,
     "Could not locate all timing and fuel data in text file: \r\n"},
    {"rows behind a Ctrl-Z", MAPMERGE, {"HEX", "MAP"}, "", timing_rows(0, 14) + "\x1A" + fuel_rows(0, 9), 23,
     "Could not locate all timing and fuel data in text file: \r\n"},
};

// Both fixtures are written for each case, even when the arguments do not name them. Words other
// than HEX and MAP pass unchanged, so "missing.hex" and "." reach the program as they stand.
std::vector<std::string> fixture_args(const ScratchDir& dir, const MergeCase& c)
{
    std::string hex = dir.file("image.hex", c.hex);
    std::string map = dir.file("map.txt", c.map);
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "HEX" ? hex : a == "MAP" ? map : a);
    return args;
}

class MergePrograms : public ::testing::TestWithParam<ProgramSet> {};

}

// Every TEST_P of this class runs once for each set, under the name that program_set_name gives
// it.
INSTANTIATE_TEST_SUITE_P(Hosts, MergePrograms, ::testing::ValuesIn(program_sets()), program_set_name);

TEST_P(MergePrograms, Failures)
{
    for (const MergeCase& c : failure_cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ProgramRun run = GetParam().run(c.program, fixture_args(dir, c));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        // Standard output is often sent to a file, so a failure must not leave part of an image
        // there.
        EXPECT_EQ(run.out, "") << "nothing reaches standard output after a failure";
    }
}

TEST_P(MergePrograms, MergedImagesReadBackByAPeer)
{
    const Image before = patterned_image();
    struct Success {
        const char* name;
        Program program;
        std::string map;
        bool with_fuel;
    };
    // Rows are counted for each table on its own, so the tables may come in any order and in
    // pieces. The surplus timing row is filled with fuel values: if it were taken for a row of the
    // table, the bytes would differ. Whatever follows a Ctrl-Z is not read.
    const Success cases[] = {
        {"mapmerge", MAPMERGE, FULL_MAP, true},
        {"timmerge", TIMMERGE, FULL_MAP, false},
        {"timmerge without fuel rows", TIMMERGE, timing_rows(0, 14) + "\x1A garbage", false},
        {"fuel rows first, mixed in", MAPMERGE,
         fuel_rows(0, 4) + timing_rows(0, 7) + fuel_rows(4, 9) + timing_rows(7, 14), true},
        {"surplus rows are passed over", MAPMERGE,
         timing_rows(0, 14) + map_text_rows({.timing = fuel_value}, MapTable::Timing, 0, 1) + fuel_rows(0, 9) + "anything\x80\x1A", true},
        {"LF line ends and a last line without one", MAPMERGE,
         [] {
             std::string map;
             for (char ch : FULL_MAP)
                 if (ch != '\r')
                     map += ch;
             // Drops the final LF, so the last fuel row ends with the file.
             map.pop_back();
             return map;
         }(),
         true},
    };
    for (const Success& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string hex = dir.file("image.hex", hex_of(before));
        std::string map = dir.file("map.txt", c.map);
        ProgramRun run = GetParam().run(c.program, {hex, map});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // 256 data records of 45 characters and an end record of 13: 11520 + 13 = 11533. A wrong
        // length stops the test before it prints two long texts.
        ASSERT_EQ(run.out.size(), 11533u);
        EXPECT_EQ(run.out, hex_of(merged_image(before, c.with_fuel)));
        // The comparison above relies on this test's own encoder; here srec_cat confirms that the
        // text means the same bytes to another reader.
        EXPECT_EQ(decode_with_srec_cat(dir, run.out), merged_image(before, c.with_fuel));
    }
}

TEST_P(MergePrograms, EmptyHexFileGivesZerosAndTheTables)
{
    ScratchDir dir;
    // Only an end record, so no byte of the image is given and all of them must count as 0.
    std::string hex = dir.file("empty.hex", ":00000001FF\r\n");
    std::string map = dir.file("map.txt", FULL_MAP);
    ProgramRun run = GetParam().run(MAPMERGE, {hex, map});
    ASSERT_EQ(run.status, 0);
    // One record with its CR LF is 45 characters. It is still all zeros after the merge, because
    // 0x0000 mirrors 0x0C00 and the timing table starts only at 0x0C1A.
    EXPECT_EQ(run.out.substr(0, 45), ":1000000000000000000000000000000000000000F0\r\n");
    EXPECT_EQ(run.out.substr(run.out.size() - 13), ":00000001FF\r\n");
    EXPECT_EQ(decode_with_srec_cat(dir, run.out), merged_image(Image {}, true));
}

TEST_P(MergePrograms, LongFileNamesAreUsedWhole)
{
    ScratchDir dir;
    // With the ending the name has 204 characters, still within the 255 that common Linux file
    // systems allow.
    std::string long_name(200, 'n');
    std::string hex = dir.file(long_name + ".hex", "");
    std::string map = dir.file(long_name + ".txt", FULL_MAP);
    ASSERT_GT(hex.size(), 80u);
    ProgramRun run = GetParam().run(MAPMERGE, {hex, map});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

TEST_P(MergePrograms, OutputThatCannotBeWrittenIsAFailure)
{
    ScratchDir dir;
    std::string hex = dir.file("image.hex", "");
    std::string map = dir.file("map.txt", FULL_MAP);

    RunOptions full;
    // Every write to /dev/full fails with ENOSPC, which is 28, though opening it works.
    full.stdout_path = "/dev/full";
    ProgramRun run = GetParam().run(MAPMERGE, {hex, map}, full);
    EXPECT_EQ(run.status, 28);
    EXPECT_EQ(run.err, "Could not write output hex file: No space left on device\r\n");

    RunOptions closed;
    // With no descriptor behind standard output a write gives EBADF, which is 9.
    closed.close_stdout = true;
    run = GetParam().run(TIMMERGE, {hex, map}, closed);
    EXPECT_EQ(run.status, 9);
    EXPECT_EQ(run.err, "Could not write output hex file: Bad file descriptor\r\n");
}

TEST_P(MergePrograms, ReadErrorsAreNotTheEndOfTheInput)
{
    const ProgramSet& host = GetParam();
    const std::string reason = host.read_error_text + "\r\n";
    ScratchDir dir;
    std::string hex = dir.file("image.hex", "");
    std::string map = dir.file("map.txt", FULL_MAP);

    // This file opens, but reading it from the start fails, since nothing is mapped at address 0.
    // A program that took the failed read for the end of the file would go on with an empty image
    // and report success.
    ProgramRun run = host.run(MAPMERGE, {"/proc/self/mem", map});
    EXPECT_EQ(run.status, host.read_error_status);
    EXPECT_EQ(run.err, "Could not read input hex file: " + reason);
    EXPECT_EQ(run.out, "");

    // The empty hex file is valid input, so the run gets as far as reading the map.
    run = host.run(TIMMERGE, {hex, "/proc/self/mem"});
    EXPECT_EQ(run.status, host.read_error_status);
    EXPECT_EQ(run.err, "Could not read input text file: " + reason);
    EXPECT_EQ(run.out, "");
}

TEST_P(MergePrograms, EveryLineEndsInOneCrLf)
{
    ScratchDir dir;
    ProgramRun run = GetParam().run(MAPMERGE, {dir.file("image.hex", ""), dir.file("map.txt", FULL_MAP)});
    ASSERT_EQ(run.status, 0);
    std::size_t crlf_lines = 0;
    // Steps two characters past each match, so every pair is counted once.
    for (std::size_t at = run.out.find("\r\n"); at != std::string::npos; at = run.out.find("\r\n", at + 2))
        ++crlf_lines;
    EXPECT_EQ(crlf_lines, 257u) << "256 data records and the end record";
    EXPECT_EQ(run.out.find("\r\r\n"), std::string::npos);
    // As many LFs as CR LF pairs means that no line ends in a bare LF; the check before it
    // excludes a doubled CR, as a text mode stream on Windows would make of CR LF.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 257);

    ProgramRun usage = GetParam().run(MAPMERGE, {});
    EXPECT_EQ(usage.err, MAPMERGE_USAGE);
}

TEST_P(MergePrograms, FileNamesOutsideAsciiOpen)
{
    ScratchDir dir;
    // Latin, Cyrillic and CJK: no single Windows code page spells all three.
    std::string hex = dir.file("st\u00F6ck-\u0437\u0430\u0432\u043E\u0434.hex", hex_of(patterned_image()));
    // The scripts are spread over both names, so opening the hex file and opening the map are each
    // put to the test.
    std::string map = dir.file("\u5730\u56F3-m\u00E4p.txt", FULL_MAP);
    ProgramRun run = GetParam().run(MAPMERGE, {hex, map});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, hex_of(merged_image(patterned_image(), true)));
}

// Typed into the host's shell, which empties the output before the program starts.
TEST_P(MergePrograms, InputThatIsTheOutputIsRefused)
{
    struct Case {
        const char* name;
        Program program;
        // Chooses which input is also named as the output: the map if true, else the image.
        bool into_map;
        std::string err;
    };
    const Case cases[] = {
        {"mapmerge into its image", MAPMERGE, false, "Input hex file is output file: Invalid argument\r\n"},
        {"timmerge into its map", TIMMERGE, true, "Input text file is output file: Invalid argument\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string hex = dir.file("image.hex", ":0100000011EE\r\n");
        std::string map = dir.file("map.txt", FULL_MAP);
        std::string output = c.into_map ? map : hex;
        ProgramRun run = GetParam().run_in_shell(c.program, {hex, map}, output);
        EXPECT_EQ(run.status, 22);
        EXPECT_EQ(run.err, c.err);
        // Empty because the shell cut the file before the program ran; the program must not have
        // added anything after refusing.
        EXPECT_EQ(read_file(output), "");

        // Another file in the same folder is no such case.
        map = dir.file("map.txt", FULL_MAP);
        // The map has been written anew because the second case emptied it. The image may still be
        // empty from the first case, which merges as zeros and does not change the length of the
        // output.
        output = dir.path() + "/out.hex";
        run = GetParam().run_in_shell(c.program, {hex, map}, output);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(output).size(), 11533u);
    }
}

// -o writes the file whole, and refuses before touching anything when it
// names an input, however it is named.
TEST_P(MergePrograms, OutputOptionWritesTheFileAndNeverAnInput)
{
    struct Case {
        const char* name;
        Program program;
        std::vector<std::string> args; // HEX, MAP, OUT (dir/out.hex), LINK (a link to the image)
        int status;
        std::string err;
        bool with_fuel = false; // what a success writes
    };
    // The path with a dot in it and the link name an input in other words, so comparing names
    // would not be enough to notice them. -o counts only in first place: at the end it is just a
    // third argument and brings the usage for the plain form.
    const Case cases[] = {
        {"mapmerge -o", MAPMERGE, {"-o", "OUT", "HEX", "MAP"}, 0, "", true},
        {"timmerge -o", TIMMERGE, {"-o", "OUT", "HEX", "MAP"}, 0, "", false},
        {"into its image", MAPMERGE, {"-o", "HEX", "HEX", "MAP"}, 22, "Input hex file is output file: Invalid argument\r\n"},
        {"into its map, named another way", TIMMERGE, {"-o", "DIR/./map.txt", "HEX", "MAP"}, 22,
         "Input text file is output file: Invalid argument\r\n"},
        {"through a link to its image", MAPMERGE, {"-o", "LINK", "HEX", "MAP"}, 22,
         "Input hex file is output file: Invalid argument\r\n"},
        {"one file short", MAPMERGE, {"-o", "OUT", "HEX"}, 22,
         "Format is MAPMERGE -o OutFile HexFile TextFile: Invalid argument\r\n"},
        {"one file short, timmerge", TIMMERGE, {"-o", "OUT", "HEX", "MAP", "MAP"}, 22,
         "Format is TIMMERGE -o OutFile HexFile TextFile: Invalid argument\r\n"},
        {"-o last is no option", MAPMERGE, {"HEX", "MAP", "-o"}, 22,
         "Format is MAPMERGE HexFile TextFile [> OutFile]: Invalid argument\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string image = hex_of(patterned_image());
        std::string hex = dir.file("image.hex", image);
        std::string map = dir.file("map.txt", FULL_MAP);
        std::string out = dir.path() + "/out.hex";
        std::string link = dir.path() + "/link.hex";
        // Made in every case, also where LINK is not used, so the number of names in the folder is
        // the same for all.
        ASSERT_EQ(symlink(hex.c_str(), link.c_str()), 0);
        std::vector<std::string> args;
        for (const std::string& a : c.args) {
            std::string named = a == "HEX" ? hex : a == "MAP" ? map : a == "OUT" ? out : a == "LINK" ? link : a;
            // Cuts off only the three letters and keeps the slash: "DIR/./map.txt" becomes the
            // folder's path followed by "/./map.txt".
            if (named.rfind("DIR/", 0) == 0)
                named = dir.path() + named.substr(3);
            args.push_back(named);
        }
        ProgramRun run = GetParam().run(c.program, args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "") << "with -o nothing goes to standard output";
        EXPECT_EQ(read_file(hex), image) << "the inputs stay as they were";
        EXPECT_EQ(read_file(map), FULL_MAP);
        if (c.status == 0) {
            EXPECT_EQ(read_file(out), hex_of(merged_image(patterned_image(), c.with_fuel)));
        } else {
            // The three are image.hex, map.txt and link.hex. A fourth name would be an output
            // begun before the refusal or a temporary file left behind.
            EXPECT_EQ(names_in(dir.path()).size(), 3u) << "no output, no temporary file";
        }
    }
}
