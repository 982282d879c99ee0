// Runs the built mapdump, alone and in round trips with the merge programs.
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hex_scan.h"
#include "intel_hex.h"
#include "program_sets.h"
#include "test_support.h"

namespace {

// The buffer is static because it must hold a whole hex file, and format_intel_hex returns how
// many characters it wrote, which sets the string's length. The text is copied out on return, so a
// later call may overwrite the buffer.
std::string hex_text(const EpromImage& image)
{
    static char text[HEX_FILE_CHARS];
    return std::string(text, format_intel_hex(image, text));
}

// Draws one number per byte and keeps its low eight bits. The generator comes by reference, so its
// state moves on and a second call with the same generator gives another image.
EpromImage random_image(std::mt19937& random)
{
    EpromImage image;
    for (std::uint8_t& byte : image.bytes)
        byte = static_cast<std::uint8_t>(random());
    return image;
}

// Builds the image a merge is expected to write: the quarter at 0xC00 copied over the three below
// it. The parameter is a copy, so the caller's image keeps its own lower quarters.
EpromImage mirrored(EpromImage image)
{
    for (std::size_t a = 0; a < QUARTER_BYTES; ++a)
        image.bytes[a] = image.bytes[0x400 + a] = image.bytes[0x800 + a] = image.bytes[0xC00 + a];
    return image;
}

// getline drops the \n but leaves the \r, so putting the \n back gives lines that compare exactly
// with the program's \r\n output. Empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    return lines;
}

// Counts the values the scanner finds in a line, offering it max_count slots; the values
// themselves are dropped. max_count must lie between 0 and 16, the size of the array behind the
// span.
int count_values(const std::string& line, int max_count)
{
    std::array<std::int16_t, 16> slots;
    return scan_map_values(line, std::span(slots).first(static_cast<std::size_t>(max_count)));
}

const std::string USAGE = "Format is MAPDUMP HexFile [> OutFile]: Invalid argument\r\n";

// Each TEST_P below runs once for every program set, so all sets are held to the same statuses and
// the same bytes of output.
class MapdumpProgram : public ::testing::TestWithParam<ProgramSet> {};

}

INSTANTIATE_TEST_SUITE_P(Hosts, MapdumpProgram, ::testing::ValuesIn(program_sets()), program_set_name);

TEST_P(MapdumpProgram, Failures)
{
    ScratchDir dir;
    // A lone end-of-file record is enough of an image for the cases that should fail for some
    // other reason.
    std::string hex = dir.file("image.hex", ":00000001FF\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
        RunOptions options = {};
    };
    RunOptions full;
    full.stdout_path = "/dev/full";
    // The statuses are Linux errno numbers: 22 EINVAL, 2 ENOENT, 34 ERANGE, 28 ENOSPC. The
    // messages are fixed text and not always the host's strerror: glibc words ERANGE differently,
    // and a directory is reported as a missing file. In far.hex the checksum is right (01 + 10 +
    // 00 + 00 + 11 = 22, and 100 - 22 = DE in hex), so only its address 0x1000, one past the last
    // byte 0xFFF, can be refused.
    const Case cases[] = {
        {"no argument", {}, 22, USAGE},
        {"two arguments", {hex, hex}, 22, USAGE},
        {"missing file", {dir.path() + "/none.hex"}, 2, "Could not open input hex file: No such file or directory\r\n"},
        {"a directory", {dir.path()}, 2, "Could not open input hex file: No such file or directory\r\n"},
        {"invalid value", {dir.file("bad.hex", ":01000000G7\r\n")}, 34, "Invalid value in hex file: Result too large\r\n"},
        {"beyond the image", {dir.file("far.hex", ":0110000011DE\r\n")}, 34, "Address out of range in hex file: Result too large\r\n"},
        {"stdout to /dev/full", {hex}, 28, "Could not write output text file: No space left on device\r\n", full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = GetParam().run(&ProgramSet::mapdump, c.args, c.options);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

TEST_P(MapdumpProgram, WritesRowsHeadingsThatAreNoRowsAndTheQuarterNote)
{
    ScratchDir dir;
    EpromImage image;
    // 210 bytes are the 14 timing rows of 15, holding 00 to D1. The 81 bytes after them are the 9
    // fuel rows of 9, counting down from F0 to A0. Since neighbouring bytes differ, a shifted or
    // swapped cell shows up.
    for (std::size_t i = 0; i < 210; ++i)
        image.bytes[0x0C1A + i] = static_cast<std::uint8_t>(i);
    for (std::size_t i = 0; i < 81; ++i)
        image.bytes[0x0EB8 + i] = static_cast<std::uint8_t>(0xF0 - i);
    ProgramRun plain = GetParam().run(&ProgramSet::mapdump, {dir.file("a.hex", hex_text(mirrored(image)))});
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    std::vector<std::string> lines = lines_of(plain.out);
    ASSERT_EQ(lines.size(), 1 + 14 + 1 + 1 + 9u);
    EXPECT_EQ(lines[1], "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E\r\n");
    EXPECT_EQ(lines[14], "C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF D0 D1\r\n");
    EXPECT_EQ(lines[17], "F0 EF EE ED EC EB EA E9 E8\r\n");
    for (const std::string& line : {lines[0], lines[15], lines[16]}) {
        // A line counts as a row when it holds 9 or 15 values, so each limit is one more than a
        // row length. A heading that scans as either number could be taken for a row when the map
        // is merged.
        for (int max_count : {10, 16}) {
            int count = count_values(line, max_count);
            EXPECT_TRUE(count != 9 && count != 15) << line;
        }
    }

    // 0x0123 mirrors 0x0D23, which lies past the timing table's end at 0x0CEB and before the fuel
    // table at 0x0EB8. No row changes, so the note must be the only difference in the output.
    image.bytes[0x0123] = 0x42;  // a lower quarter now differs from the top
    ProgramRun noted = GetParam().run(&ProgramSet::mapdump, {dir.file("b.hex", hex_text(image))});
    std::vector<std::string> noted_lines = lines_of(noted.out);
    ASSERT_EQ(noted_lines.size(), lines.size() + 1);
    EXPECT_NE(noted_lines[0].find("differ"), std::string::npos);
    // The note goes before the first heading, so it too must hold nothing that scans as a value.
    EXPECT_EQ(count_values(noted_lines[0], 16), 0);
    EXPECT_EQ(std::vector<std::string>(noted_lines.begin() + 1, noted_lines.end()), lines);
}

TEST_P(MapdumpProgram, DashIsStandardInput)
{
    ScratchDir dir;
    std::mt19937 random(5);
    std::string hex = hex_text(random_image(random));
    ProgramRun file = GetParam().run(&ProgramSet::mapdump, {dir.file("a.hex", hex)});
    RunOptions piped;
    piped.stdin_data = hex;
    ProgramRun dash = GetParam().run(&ProgramSet::mapdump, {"-"}, piped);
    ASSERT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, file.out);
    // A file named - is ./-.
    ProgramRun named = GetParam().run(&ProgramSet::mapdump, {dir.file("-", "") }, piped);
    // Standard input still carries the full image here, but the path leads to an empty file, which
    // is accepted. Output unlike the first run's shows that the file was read and the pipe
    // ignored.
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.out, file.out);
}

// The fixed seed makes a failing round repeatable, while the generator runs on from round to round
// so that each gets a new image.
TEST_P(MapdumpProgram, RoundTripsOnRandomImages)
{
    std::mt19937 random(2026);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ScratchDir dir;
        EpromImage image = random_image(random);
        std::string hex = dir.file("image.hex", hex_text(image));
        ProgramRun dumped = GetParam().run(&ProgramSet::mapdump, {hex});
        ASSERT_EQ(dumped.status, 0);
        std::string map = dir.file("map.txt", dumped.out);

        // Merging an image's own map gives the image with its top quarter mirrored.
        for (const std::string ProgramSet::*merge : {&ProgramSet::mapmerge, &ProgramSet::timmerge}) {
            ProgramRun merged = GetParam().run(merge, {hex, map});
            ASSERT_EQ(merged.status, 0) << merged.err;
            EXPECT_EQ(merged.out, hex_text(mirrored(image))) << GetParam().*merge;
        }

        // The map of a merged image gives back the rows that were merged.
        std::string rows;
        // 14 rows of 15 and then 9 of 9, the order in which mapdump prints them, so the rows can
        // be compared as one string.
        for (int r = 0; r < 23; ++r) {
            rows += hex_row(r < 14 ? 15 : 9, [&](int) { return static_cast<int>(random() & 0xFF); }) + "\r\n";
        }
        ProgramRun merged = GetParam().run(&ProgramSet::mapmerge, {hex, dir.file("rows.txt", "; tune\r\n" + rows)});
        ASSERT_EQ(merged.status, 0);
        ProgramRun again = GetParam().run(&ProgramSet::mapdump, {dir.file("merged.hex", merged.out)});
        std::string kept;
        for (const std::string& line : lines_of(again.out)) {
            int count = count_values(line, 16);
            // Keeps only the lines with a row's number of values, which drops the headings and
            // leaves text comparable with rows, line ends included.
            if (count == 9 || count == 15)
                kept += line;
        }
        EXPECT_EQ(kept, rows);
        // A merge writes the same quarter four times, so the note must be gone.
        EXPECT_EQ(again.out.find("differ"), std::string::npos);
    }
}

TEST_P(MapdumpProgram, ReadErrorIsTheHostsError)
{
    // On Linux this file opens, but reading it from offset 0 fails because nothing is mapped
    // there. That reaches the read error rather than the open error, and its status and text vary
    // with the program set.
    ProgramRun run = GetParam().run(&ProgramSet::mapdump, {"/proc/self/mem"});
    EXPECT_EQ(run.status, GetParam().read_error_status);
    EXPECT_EQ(run.err, "Could not read input hex file: " + GetParam().read_error_text + "\r\n");
    EXPECT_EQ(run.out, "");
}

// -o writes what standard output would get, whole, and never over the image.
TEST_P(MapdumpProgram, OutputOptionWritesTheFileAndNeverTheImage)
{
    ScratchDir dir;
    std::mt19937 random(19);
    std::string image = hex_text(random_image(random));
    std::string hex = dir.file("image.hex", image);
    ProgramRun printed = GetParam().run(&ProgramSet::mapdump, {hex});
    ASSERT_EQ(printed.status, 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string out = dir.path() + "/map.txt";
    // The image is named once by the same path and once through /./, so comparing the two names as
    // strings would not be enough to refuse both.
    const Case cases[] = {
        {"-o", {"-o", out, hex}, 0, ""},
        {"over its image", {"-o", hex, hex}, 22, "Input hex file is output file: Invalid argument\r\n"},
        {"over its image named another way", {"-o", dir.path() + "/./image.hex", hex}, 22,
         "Input hex file is output file: Invalid argument\r\n"},
        {"no image", {"-o", out}, 22, "Format is MAPDUMP -o OutFile HexFile: Invalid argument\r\n"},
        {"-o alone is a file name", {"-o"}, 2, "Could not open input hex file: No such file or directory\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the map written by the first case would still be there when the later
        // cases check that nothing was written.
        std::remove(out.c_str());
        ProgramRun run = GetParam().run(&ProgramSet::mapdump, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        // Checked after every case, since a refusal that came after opening the output would
        // already have emptied the image.
        EXPECT_EQ(read_file(hex), image);
        EXPECT_EQ(read_file(out), c.status == 0 ? printed.out : "");
    }
}
