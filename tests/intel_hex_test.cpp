/*
 * Tests reading and writing an EPROM image as Intel HEX text, and laying tables out in the image.
 * Loader errors are fatal and go through a hook; a fixture installs one that throws, and
 * load_lines turns the exception into a value the tests can compare. The table of records runs
 * through both loader functions, so they must agree on the bytes stored before an error as well as
 * on the error. Written text is checked against fixed lines and checksums, and then by loading
 * random images back.
 */
#include "intel_hex.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fatal_error.h"

namespace {

struct Fatal {
    int code;
    std::string message;
};

// Throwing takes control out of the loader at the point of the error, so nothing after the bad
// byte is processed.
void throw_fatal(int code, const char* message)
{
    throw Fatal{code, message};
}

struct FatalAsException : ::testing::Test {
    void SetUp() override { set_fatal_error_hook(throw_fatal); }
    // Takes the hook out again so that tests without this fixture do not run with it.
    void TearDown() override { set_fatal_error_hook(nullptr); }
};

using RecordLoader = void (*)(std::string_view, EpromImage&);

// Loads each line of text as a record into an all-zero image.
std::optional<Fatal> load_lines(const std::vector<std::string>& lines, EpromImage& image,
                                RecordLoader load = load_hex_record)
{
    try {
        for (const std::string& line : lines)
            load(line, image);
    } catch (const Fatal& fatal) {
        // Later lines are not loaded. The image keeps what was stored up to the error, and the
        // record cases check those bytes too.
        return fatal;
    }
    return std::nullopt;
}

// The length comes from the formatter's return value, so the text needs no terminator.
std::string formatted(const EpromImage& image)
{
    char text[HEX_FILE_CHARS];
    return std::string(text, format_intel_hex(image, text));
}

using LoadIntelHex = FatalAsException;

struct Stored {
    std::size_t address;
    std::uint8_t byte;
};

struct RecordCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Stored> stored;   // bytes expected; every other byte stays 0
    // 0 means the lines must load without a fatal error.
    int fatal_code = 0;
    const char* fatal_message = "";
};

// Data bytes are read at fixed steps of two characters, even where a blank is skipped: in
// ":02000000 1234" the first field passes the blank and reads 12, and the second starts two
// characters after the first and reads 23. The byte count is taken at its word, so one too many
// loads the checksum as data and two too many runs into the line end, which is fatal. The 12-byte
// record with a G in its tenth byte still stores the nine before it.
const RecordCase record_cases[] = {
    {"a plain record", {":0300300001020304\n"}, {{0x30, 1}, {0x31, 2}, {0x32, 3}}},
    {"lower-case digits", {":02010000abcd00\n"}, {{0x100, 0xAB}, {0x101, 0xCD}}},
    {"wrong checksum is loaded", {":0100000055FF\n"}, {{0, 0x55}}},
    {"a later record wins", {":0100000011EE\n", ":0100000022DD\n"}, {{0, 0x22}}},
    {"data after the end-of-file record", {":00000001FF\n", ":0100050077\n"}, {{5, 0x77}}},
    {"type 04 moves nothing", {":020000040001F9\n", ":0100020099\n"}, {{2, 0x99}}},
    {"byte count 0", {":00001000F0\n"}, {}},
    {"count one too many takes the checksum", {":020000001122\n"}, {{0, 0x11}, {1, 0x22}}},
    {"count smaller than the data", {":01000000AABBCC\n"}, {{0, 0xAA}}},
    {"7G loads 7", {":010000007G\n"}, {{0, 0x07}}},
    {"a blank at a data position", {":02000000 1234\n"}, {{0, 0x12}, {1, 0x23}}},
    {"16 data bytes", {":10002000000102030405060708090A0B0C0D0E0F00\n"},
     {{0x20, 0}, {0x21, 1}, {0x22, 2}, {0x23, 3}, {0x24, 4}, {0x25, 5}, {0x26, 6}, {0x27, 7},
      {0x28, 8}, {0x29, 9}, {0x2A, 10}, {0x2B, 11}, {0x2C, 12}, {0x2D, 13}, {0x2E, 14}, {0x2F, 15}}},
    {"12 data bytes, lower case in the last eight", {":0C0030001112131415161718191a1b1c00\n"},
     {{0x30, 0x11}, {0x31, 0x12}, {0x32, 0x13}, {0x33, 0x14}, {0x34, 0x15}, {0x35, 0x16},
      {0x36, 0x17}, {0x37, 0x18}, {0x38, 0x19}, {0x39, 0x1A}, {0x3A, 0x1B}, {0x3B, 0x1C}}},
    {"5 data bytes", {":05005000AABBCCDDEE00\n"}, {{0x50, 0xAA}, {0x51, 0xBB}, {0x52, 0xCC}, {0x53, 0xDD}, {0x54, 0xEE}}},
    {"record ending at 0x0FFF", {":020FFE001122BB\n"}, {{0xFFE, 0x11}, {0xFFF, 0x22}}},

    // lines passed over
    {"no colon first", {" :0100000011EE\n", "0100000011EE\n"}, {}},
    {"header cannot be scanned", {":0G00000011\n", ":01\n", ":\n", "\n", ""}, {}},
    {"other record types", {":0100000111\n", ":01000002AA\n", ":0100000333\n"}, {}},
    {"blanks inside the header shift the data", {":01 00100 7\n"}, {{0x10, 7}}},

    // ends of the run
    {"G7 is no value", {":01000000G7\n"}, {}, 34, "Invalid value in hex file"},
    {"count two too many meets the line end", {":0300000011FF\n"}, {{0, 0x11}, {1, 0xFF}}, 34, "Invalid value in hex file"},
    {"address beyond the image", {":0110000011DE\n"}, {}, 34, "Address out of range in hex file"},
    {"record running past 0x0FFF", {":020FFF001122BB\n"}, {{0xFFF, 0x11}}, 34, "Address out of range in hex file"},
    {"no digit in the 10th of 12 data bytes", {":0C004000111213141516171819G01B1C00\n"},
     {{0x40, 0x11}, {0x41, 0x12}, {0x42, 0x13}, {0x43, 0x14}, {0x44, 0x15}, {0x45, 0x16}, {0x46, 0x17},
      {0x47, 0x18}, {0x48, 0x19}}, 34, "Invalid value in hex file"},
    {"load address FFFF", {":01FFFF0011EF\n"}, {}, 34, "Address out of range in hex file"},
};

}

// Through the loader with its fast path and through the general rules alone.
TEST_F(LoadIntelHex, RecordCases)
{
    const std::pair<const char*, RecordLoader> paths[] = {
        {"with the fast path", load_hex_record},
        {"by the rules", load_hex_record_by_rules},
    };
    for (const auto& [path, load] : paths) {
        for (const RecordCase& c : record_cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + path);
            EpromImage image;
            std::optional<Fatal> fatal = load_lines(c.lines, image, load);
            if (c.fatal_code != 0) {
                // The lines below read through the optional, so the test must stop if it is empty.
                ASSERT_TRUE(fatal.has_value());
                EXPECT_EQ(fatal->code, c.fatal_code);
                EXPECT_EQ(fatal->message, c.fatal_message);
            } else {
                // The message is evaluated only when the check fails, and then the optional does
                // hold a value.
                EXPECT_FALSE(fatal.has_value()) << fatal->message;
            }
            // Comparing whole images also catches bytes written to a wrong address.
            EpromImage expected;
            for (const Stored& stored : c.stored)
                expected.bytes[stored.address] = stored.byte;
            EXPECT_EQ(image.bytes, expected.bytes);
        }
    }
}

TEST_F(LoadIntelHex, RecordLongerThanALinePiece)
{
    // 130 data bytes: a line of 271 characters arrives as a piece of 254 and the rest.
    std::string record = ":82000000";
    // Each byte's value equals its address, which makes the check after loading a plain comparison
    // with the index.
    for (int i = 0; i < 130; ++i) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02X", i);
        record += byte;
    }
    record += "00\n";
    std::string first_piece = record.substr(0, MAX_LINE_CHARS);
    EpromImage image;
    // The first piece already ends in a fatal error, so the rest of the record is never loaded.
    std::optional<Fatal> fatal = load_lines({first_piece, record.substr(MAX_LINE_CHARS)}, image);
    ASSERT_TRUE(fatal.has_value());
    EXPECT_EQ(fatal->message, "Invalid value in hex file");
    // Bytes 0 to 121 lie whole in the piece; byte 122 keeps the one digit before the cut.
    for (std::size_t i = 0; i < 122; ++i)
        EXPECT_EQ(image.bytes[i], i) << "byte " << i;
    // Of the 254 characters 9 are the header, leaving 245 digits: 122 pairs and one over. Byte 122
    // is 7A, so the 7 alone is loaded as 0x07, and byte 123 finds no digit.
    EXPECT_EQ(image.bytes[122], 0x07);
}

TEST(WriteIntelHex, GoldenLinesOfAnAllZeroImage)
{
    EpromImage image;
    std::string text = formatted(image);
    // 256 records of 45 characters, line end included, and a last line of 13: 11520 + 13 = 11533.
    ASSERT_EQ(text.size(), 11533u);
    EXPECT_EQ(text.substr(0, 45), ":1000000000000000000000000000000000000000F0\r\n");
    // The checksum brings the sum of the record's bytes to a multiple of 256: 0x10 + 0x0F + 0xF0
    // is 0x10F, so F1 is due.
    EXPECT_EQ(text.substr(255 * 45, 45), ":100FF00000000000000000000000000000000000F1\r\n");
    EXPECT_EQ(text.substr(256 * 45), ":00000001FF\r\n");
}

TEST(WriteIntelHex, RecordsAreUpperCaseWithStandardChecksums)
{
    EpromImage image;
    for (std::size_t a = 0; a < EPROM_BYTES; ++a)
        image.bytes[a] = static_cast<std::uint8_t>(a * 7 + 3);
    std::string text = formatted(image);
    EXPECT_EQ(text.substr(0, 45), ":10000000030A11181F262D343B424950575E656C78\r\n");
    for (std::size_t r = 0; r < IMAGE_RECORDS; ++r) {
        // 43 characters leave out the carriage return and newline.
        std::string line = text.substr(r * 45, 43);
        unsigned sum = 0;
        // Starts behind the colon and takes the checksum in, so the total must be 0 modulo 256.
        for (std::size_t i = 1; i < line.size(); i += 2)
            sum += static_cast<unsigned>(std::stoul(line.substr(i, 2), nullptr, 16));
        EXPECT_EQ(sum % 256, 0u) << line;
        EXPECT_EQ(line.find_first_of("abcdef"), std::string::npos) << line;
    }
}

TEST_F(LoadIntelHex, RoundTripOfRandomImages)
{
    // The fixed seed gives the same images on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        EpromImage image;
        for (std::uint8_t& byte : image.bytes)
            byte = static_cast<std::uint8_t>(random());
        std::string text = formatted(image);
        std::FILE* file = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), file);
        // Also flushes the stream. The loader reads through the descriptor and would miss text
        // still in the stream's buffer.
        std::rewind(file);
        // One input object serves all 20 rounds, so attaching has to discard whatever the previous
        // file left in it.
        static TextInput input;
        attach_text_input(input, fileno(file));
        EpromImage loaded;
        load_intel_hex(input, loaded);
        std::fclose(file);
        EXPECT_EQ(loaded.bytes, image.bytes);
    }
}

TEST(WriteIntelHex, ReportsAFailedWrite)
{
    // On Linux, writes to this device fail as if the disk were full.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Without a buffer the error arises during the write itself; otherwise it might not appear
    // until the stream is flushed. The call has to come before any output.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EpromImage image;
    EXPECT_FALSE(write_intel_hex(image, full));
    std::fclose(full);
}

TEST(EpromImage, PlacesTablesAndMirrorsTheTopQuarter)
{
    TimingTable timing;
    for (std::size_t r = 0; r < timing.size(); ++r)
        for (std::size_t c = 0; c < timing[r].size(); ++c)
            timing[r][c] = static_cast<std::int16_t>(r * 15 + c);
    // The first and last cells are negative to show that a value is stored as its low byte: -1 as
    // 0xFF and -15 as 0xF1.
    timing[0][0] = -1;
    timing[13][14] = -15;
    FuelTable fuel;
    for (std::size_t r = 0; r < fuel.size(); ++r)
        for (std::size_t c = 0; c < fuel[r].size(); ++c)
            fuel[r][c] = static_cast<std::int16_t>(0x80 + r * 9 + c);

    EpromImage image;
    image.bytes[0x0100] = 0x55;                 // below the top quarter: replaced
    image.bytes[0x0C19] = 0x66;                 // just before the timing table: kept
    place_timing_table(image, timing);
    place_fuel_table(image, fuel);
    // Comes last because it copies the top quarter as it stands; tables placed afterwards would be
    // absent from the lower three.
    mirror_top_quarter(image);

    EXPECT_EQ(image.bytes[0x0C1A], 0xFF);
    EXPECT_EQ(image.bytes[0x0C1B], 1);
    // Cells lie row after row, 15 to a row: row 3, column 4 holds 3 * 15 + 4 = 49.
    EXPECT_EQ(image.bytes[0x0C1A + 15 * 3 + 4], 49);
    EXPECT_EQ(image.bytes[0x0CEB], 0xF1);
    // The byte just past the table's 210 cells must stay untouched.
    EXPECT_EQ(image.bytes[0x0CEC], 0);
    EXPECT_EQ(image.bytes[0x0EB8], 0x80);
    // The last of the 81 fuel cells; the byte after it must still be 0.
    EXPECT_EQ(image.bytes[0x0F08], 0x80 + 80);
    EXPECT_EQ(image.bytes[0x0F09], 0);
    for (std::size_t a = 0; a < QUARTER_BYTES; ++a) {
        for (std::size_t q = 0; q < 3; ++q)
            ASSERT_EQ(image.bytes[q * QUARTER_BYTES + a], image.bytes[TOP_QUARTER + a]) << "offset " << a;
    }
    // The 0x55 placed here gave way to the 0 at 0x0D00, while the 0x66 from 0x0C19 turns up at
    // 0x0019.
    EXPECT_EQ(image.bytes[0x0100], 0);
    EXPECT_EQ(image.bytes[0x0019], 0x66);
    EXPECT_EQ(image.bytes[0x02B8], 0x80);
}
