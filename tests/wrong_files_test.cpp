// Files that are no Intel HEX image are refused with what they look like;
// byte-order marks are passed over; long records are refused with the line.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "program_sets.h"
#include "test_support.h"

namespace {

// Runs the map programs of each ProgramSet on files that are not what they should be, and checks
// exit status, error text and output together. The fixture holds nothing itself: each test takes
// its set from GetParam(), writes its inputs into its own ScratchDir and runs a program chosen by
// a pointer to a ProgramSet member. Error texts are compared whole, so a changed word or a lost
// line end fails a test. Accepted inputs are tested beside the refused ones, so that a stricter
// check cannot turn away files that work.
class WrongFiles : public ::testing::TestWithParam<ProgramSet> {};

INSTANTIATE_TEST_SUITE_P(Hosts, WrongFiles, ::testing::ValuesIn(program_sets()), program_set_name);

// mapmerge, timmerge and mapdump must all give this same text; mapdiff words its own, because it
// takes map texts as well.
const std::string RAW_BINARY = "Input hex file holds no Intel HEX records: it looks like a raw binary image "
                               "(srec_cat FILE -binary -o FILE.hex -intel converts it)\r\n";
const std::string UTF16 = "Input hex file is UTF-16 text: save it as ASCII or UTF-8\r\n";
const std::string NO_RECORDS = "Input hex file holds no Intel HEX records: no line of it is a record (:LLAAAATT...)\r\n";

std::string example_map()
{
    return read_file(EXAMPLES_DIR "/map.txt");
}

// Puts a zero byte after each character, so '0' becomes 30 00. That is correct UTF-16 for ASCII
// text only, which is all that RECORD needs.
std::string utf16le(const std::string& text, bool mark)
{
    std::string out = mark ? std::string("\xFF\xFE") : std::string();
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

// Writes no byte-order mark, so this case can only be recognised by where the zero bytes stand.
std::string utf16be(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += '\0';
        out += c;
    }
    return out;
}

// An EPROM image as a programmer reads it out: code bytes, NULs among them.
std::string raw_image()
{
    std::string bytes;
    // 37 is odd, so every run of 256 bytes holds each byte value once: 02, 27, 4C and so on, with
    // the first NUL at index 166. The image therefore also contains colons and line ends, which
    // must not make it pass for text.
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>((i * 37 + 2) & 0xFF);
    return bytes;
}

// One data byte, 42 at address 0000. The checksum brings the sum to 100 hex: 01 + 42 = 43, and 100
// - 43 = BD. No end-of-file record follows, and the programs are expected to accept that.
const std::string RECORD = ":0100000042BD\r\n";

TEST_P(WrongFiles, HexInputsThatHoldNoRecordAreRefused)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", example_map());
    struct Case {
        const char* name;
        std::string hex;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"a raw binary image", raw_image(), 22, RAW_BINARY},
        {"UTF-16 with its mark, as PowerShell 5.1 writes it", utf16le(RECORD, true), 22, UTF16},
        {"UTF-16 without a mark", utf16le(RECORD, false), 22, UTF16},
        {"big-endian UTF-16", utf16be(RECORD), 22, UTF16},
        {"a map text file given as the image", example_map(), 22, NO_RECORDS},
        // What stays as it was: nothing in the file is a blank image.
        {"an empty file", "", 0, ""},
        {"blank lines only", "\r\n  \r\n\t\n", 0, ""},
        {"an end-of-file record only", ":00000001FF\r\n", 0, ""},
        {"records after notes", "made by hand\r\n" + RECORD, 0, ""},
    };
    // Both programs read the image and the map in the same order, so one table of cases serves for
    // the two.
    for (const auto& program : {&ProgramSet::mapmerge, &ProgramSet::timmerge}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ProgramRun run = GetParam().run(program, {dir.file("image.hex", c.hex), map});
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(run.err, c.err);
            // A refused run must print nothing to standard output, and an accepted one must print
            // something, even for a blank image.
            EXPECT_EQ(run.out.empty(), c.status != 0);
        }
    }
    ProgramRun dump = GetParam().run(&ProgramSet::mapdump, {dir.file("image.bin", raw_image())});
    EXPECT_EQ(dump.status, 22);
    EXPECT_EQ(dump.err, RAW_BINARY);
    // mapdiff is given the raw image as its first file, so the message speaks of text file A and
    // the status is that of a bad map text, not of a bad hex file.
    ProgramRun diff = GetParam().run(&ProgramSet::mapdiff, {dir.file("image.bin", raw_image()), map});
    EXPECT_EQ(diff.status, 23);
    EXPECT_EQ(diff.err, "Could not locate timing or fuel data in text file A: it looks like a raw binary image, "
                        "not a map text or Intel HEX file\r\n");
}

// A map text file that is no text at all says so after the usual message.
TEST_P(WrongFiles, MapTextFilesThatAreNoTextSaySo)
{
    ScratchDir dir;
    std::string image = dir.file("image.hex", RECORD);
    struct Case {
        const char* name;
        // A pointer to member, so that each case can pick its program while the set still comes
        // from GetParam().
        const std::string ProgramSet::*program;
        std::string map;
        std::string err;
    };
    const Case cases[] = {
        {"UTF-16", &ProgramSet::mapmerge, utf16le(example_map(), true),
         "Could not locate all timing and fuel data in text file: it is UTF-16 text: save it as ASCII or UTF-8\r\n"},
        {"a raw image as the map", &ProgramSet::timmerge, raw_image(),
         "Could not locate all timing data in text file: it looks like a raw binary image, not a map text file\r\n"},
        {"plain text without rows stays as it was", &ProgramSet::mapmerge, "notes only\r\n",
         "Could not locate all timing and fuel data in text file: \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The image is a valid record in every case, so the refusal can only come from the map.
        ProgramRun run = GetParam().run(c.program, {image, dir.file("map.txt", c.map)});
        EXPECT_EQ(run.status, 23);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

// A UTF-8 byte-order mark before the first line: every reader passes over it.
TEST_P(WrongFiles, ByteOrderMarksArePassedOver)
{
    ScratchDir dir;
    const std::string mark = "\xEF\xBB\xBF";
    std::string map = dir.file("map.txt", example_map());
    std::string marked_map = dir.file("marked.txt", mark + example_map());
    std::string image = dir.file("image.hex", RECORD);
    std::string marked_image = dir.file("marked.hex", mark + RECORD);

    ProgramRun plain = GetParam().run(&ProgramSet::mapmerge, {image, map});
    // Stops the test here on failure, since the output of this run is the reference for the marked
    // one.
    ASSERT_EQ(plain.status, 0) << plain.err;
    ProgramRun marked = GetParam().run(&ProgramSet::mapmerge, {marked_image, marked_map});
    EXPECT_EQ(marked.status, 0) << marked.err;
    // Status 0 alone would prove little: lines that are not records are passed over, as the notes
    // case above shows, so a mark left on the first line could lose its record without an error.
    EXPECT_EQ(marked.out, plain.out) << "the first record (42 at 0000) is kept";

    ProgramRun dump = GetParam().run(&ProgramSet::mapdump, {marked_image});
    EXPECT_EQ(dump.out, GetParam().run(&ProgramSet::mapdump, {image}).out);
    ProgramRun diff = GetParam().run(&ProgramSet::mapdiff, {marked_image, image});
    EXPECT_EQ(diff.status, 0) << diff.err << diff.out;
    diff = GetParam().run(&ProgramSet::mapdiff, {marked_map, map});
    EXPECT_EQ(diff.status, 0) << diff.err << diff.out;
}

// Records longer than a line may be: the usual refusal, and a second line
// that names the line, its length and the way out.
TEST_P(WrongFiles, LongRecordsNameTheirLine)
{
    ScratchDir dir;
    // Length 80 (128 bytes), address 0000, type 00. Only the length is not zero, so the sum starts
    // at 0x80.
    std::string record = ":80000000";
    unsigned sum = 0x80;
    for (int i = 0; i < 128; ++i) {
        record += "11";
        sum += 0x11;
    }
    char checksum[3];
    // The sum is 0x80 + 128 * 0x11 = 0x900, whose low byte is 0. The outer mask turns the
    // resulting 0x100 into 00; without it three digits would not fit the buffer.
    std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    std::string hex = ":020000040000FA\r\n" + record + checksum + "\r\n:00000001FF\r\n";
    ProgramRun run = GetParam().run(&ProgramSet::mapmerge, {dir.file("long.hex", hex), dir.file("map.txt", example_map())});
    EXPECT_EQ(run.status, 34);
    EXPECT_EQ(run.err, "Invalid value in hex file: Result too large\r\n"
                       "Line 2 is 267 characters long: a line holds at most 254, a record at most 121 data bytes "
                       "(srec_cat FILE -intel -o NEW.hex -intel -obs=16 rewrites it with 16)\r\n");
    EXPECT_EQ(run.out, "");
}

}
