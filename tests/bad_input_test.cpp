// Hostile and odd inputs for the programs, one row per run: each ends in the
// exact output or one of the listed messages, with standard output empty.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

// Value i is seed * 31 + i * 7 before hex_row writes it, so row(15, 2) is built from 62, 69, 76
// and so on.
std::string row(int values, int seed)
{
    return hex_row(values, [seed](int i) { return seed * 31 + i * 7; });
}

std::string good_map()
{
    // The same formulas as row: timing row r matches row(15, r) and fuel row r matches row(9, 100
    // + r). noisy_map depends on this, so a change here must be made there too.
    return map_text({.timing = [](int r, int c) { return r * 31 + c * 7; },
                     .fuel = [](int r, int c) { return (100 + r) * 31 + c * 7; },
                     .timing_heading = "timing",
                     .fuel_heading = "fuel"});
}

// The same rows with NUL-hidden tails and lines of high bytes between them.
std::string noisy_map()
{
    // Nine values that could pass for a row, but behind high bytes: NoisyMapGivesTheCleanImage
    // expects this line to add nothing to the image.
    std::string map = "\x80\xFF\xFE 01 02 03 04 05 06 07 08 09\r\n";
    // The tail's length is given because a plain literal would end at its NUL. "\0 FF FF FF" is 1
    // + 3 * 3 = 10 bytes, and the fuel rows' tail below is 1 + 6 * 3 = 19.
    for (int r = 0; r < 14; ++r)
        map += row(15, r) + std::string("\0 FF FF FF", 10) + "\r\n" + "\xC3\xA9 \x90\r\n";
    for (int r = 0; r < 9; ++r)
        map += row(9, 100 + r) + std::string("\0 01 02 03 04 05 06", 19) + "\r\n";
    return map;
}

std::string random_bytes(std::size_t size, unsigned seed)
{
    // The standard fixes the sequence mt19937 gives for a seed, so a failing run can be repeated
    // with the same bytes. The cast below keeps the low byte of each number.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

const std::string INCOMPLETE_BINARY =
    "Could not locate all timing and fuel data in text file: it looks like a raw binary image, not a map text file\r\n";
const std::string RAW_BINARY = "Input hex file holds no Intel HEX records: it looks like a raw binary image "
                               "(srec_cat FILE -binary -o FILE.hex -intel converts it)\r\n";
const std::string NO_RECORDS = "Input hex file holds no Intel HEX records: no line of it is a record (:LLAAAATT...)\r\n";
const std::string LONG_LINE = "Line 1 is 271 characters long: a line holds at most 254, a record at most 121 data bytes "
                              "(srec_cat FILE -intel -o NEW.hex -intel -obs=16 rewrites it with 16)\r\n";

// A record too long for the reader: 82 in hex announces 130 data bytes. The line has 9 characters
// of head, 260 of data and 2 at the end, 271 in all, the number LONG_LINE quotes; a change to the
// loop must change that message as well.
std::string long_record()
{
    std::string record = ":82000000";
    for (int i = 0; i < 130; ++i)
        record += "AB";
    return record + "00\r\n";
}

// Lets a row make its input files in the scratch directory of its own run. It holds only a
// reference, so the directory must outlive it.
struct Fixture {
    const ScratchDir& dir;
    std::string file(const std::string& name, const std::string& content) const { return dir.file(name, content); }
};

// args is a function, not a list, because the paths exist only once Matrix has made the run's
// directory. Where err ends in a system error's text, status is that error's number on Linux: 2
// for no such file, 9 for a bad descriptor, 28 for no space left.
struct BadInputCase {
    const char* name;
    const char* program;
    std::function<std::vector<std::string>(const Fixture&)> args;
    int status;
    std::string err;
    RunOptions options = {};
};

const std::string NO_HEX = "Could not open input hex file: No such file or directory\r\n";
const std::string NO_MAP = "Could not open input text file: No such file or directory\r\n";
const std::string INCOMPLETE = "Could not locate all timing and fuel data in text file: \r\n";
const std::string BAD_VALUE = "Invalid value in hex file: Result too large\r\n";

// Sends the program's output to path instead of into ProgramRun::out, so a test that wants the
// content must read the file.
RunOptions stdout_to(const std::string& path)
{
    RunOptions options;
    options.stdout_path = path;
    return options;
}

RunOptions stdout_closed()
{
    RunOptions options;
    options.close_stdout = true;
    return options;
}

// Only the rows under MAPTOOLS_VIEWERS call this; without the attribute a build lacking the
// viewers would warn of an unused function.
[[maybe_unused]] RunOptions stdin_closed_no_display()
{
    RunOptions options;
    options.close_stdin = true;
    options.env = {"MAPTOOLS_DISPLAY=none"};
    return options;
}

std::vector<BadInputCase> bad_input_cases()
{
    // Some rows need more than their arguments show. The two names with a leading dash are
    // relative and are made by Matrix, which also changes the working directory. The wildcard row
    // first makes a file h, so an expanded pattern would find something instead of giving NO_HEX.
    // The record at 0x0FFF has two data bytes, so its second falls on 0x1000. /dev/full fails
    // every write with the error for a full disk.
    return {
        {"missing hex file", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.dir.path() + "/none", f.file("m", good_map())}; }, 2, NO_HEX},
        {"map is a directory", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", ""), f.dir.path()}; }, 2, NO_MAP},
        {"empty map file", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", ""), f.file("m", "")}; }, 23, INCOMPLETE},
        {"empty hex file", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", ""), f.file("m", good_map())}; }, 0, ""},
        {"/dev/null as the map", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", ""), "/dev/null"}; }, 23, INCOMPLETE},
        {"/dev/null as the image", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{"/dev/null", f.file("m", good_map())}; }, 0, ""},
        {"random bytes as the map", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", ""), f.file("m", random_bytes(1 << 20, 7))}; }, 23, INCOMPLETE_BINARY},
        {"random bytes as the image", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", random_bytes(1 << 20, 8)), f.file("m", good_map())}; }, 22, RAW_BINARY},
#ifdef MAPTOOLS_VIEWERS
        {"random bytes as the viewer's map", FUELCOLS_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("m", random_bytes(1 << 20, 9))}; }, 2, "Could not locate all fuel data in input file: it looks like a raw binary image, not a map text file\r\n", stdin_closed_no_display()},
#endif
        {"one 50 MB line without a line end", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", std::string(50 << 20, ':')), f.file("m", std::string(50 << 20, 'x'))}; }, 22, NO_RECORDS},
        {"100,000 empty lines", TIMMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", std::string(100000, '\n')), f.file("m", crlf(std::string(100000, '\n')))}; }, 23, "Could not locate all timing data in text file: \r\n"},
        {"NUL bytes and bytes 0x80-0xFF", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", std::string("\0\x80\xFF\r\n", 5)), f.file("m", noisy_map())}; }, 22, RAW_BINARY},
        {"HEX lines of 254 and more characters", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", long_record() + long_record()), f.file("m", good_map())}; }, 34, BAD_VALUE + LONG_LINE},
        {"HEX record at 0x0FFF running past the end", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", ":02 0FFF 00 1122 BB\r\n"), f.file("m", good_map())}; }, 34, "Address out of range in hex file: Result too large\r\n"},
        {"stdout to /dev/full", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", ""), f.file("m", good_map())}; }, 28, "Could not write output hex file: No space left on device\r\n", stdout_to("/dev/full")},
        {"stdout closed", TIMMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("h", ""), f.file("m", good_map())}; }, 9, "Could not write output hex file: Bad file descriptor\r\n", stdout_closed()},
#ifdef MAPTOOLS_VIEWERS
        {"stdin closed for a viewer", FUELROWS_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("m", good_map())}; }, 0, "", stdin_closed_no_display()},
#endif
        {"names with spaces and quotes", MAPMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("my \"old\" image.hex", ""), f.file("it's a map.txt", good_map())}; }, 0, ""},
        {"names with a leading dash", MAPMERGE_PATH, [](const Fixture&) { return std::vector<std::string>{"-image.hex", "-map.txt"}; }, 0, ""},
        {"names with non-ASCII bytes", TIMMERGE_PATH, [](const Fixture& f) { return std::vector<std::string>{f.file("\xC3\xA9t\xE9.hex", ""), f.file("\xFF\xFE.txt", good_map())}; }, 0, ""},
        {"a wildcard is a name like any other", MAPMERGE_PATH, [](const Fixture& f) { f.file("h", ""); return std::vector<std::string>{f.dir.path() + "/*", f.file("m", good_map())}; }, 2, NO_HEX},
    };
}

}

// Runs each row in a fresh scratch directory and compares status, messages and output. Failures
// are expectations, not assertions, so one bad row does not hide those after it.
TEST(BadInput, Matrix)
{
    for (const BadInputCase& c : bad_input_cases()) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        Fixture fixture {dir};
        // Called before the working directory changes; this is where the row's files come into
        // being.
        std::vector<std::string> args = c.args(fixture);
        // A name with a leading dash is made in the scratch directory, which becomes the working one.
        dir.file("-image.hex", "");
        dir.file("-map.txt", good_map());
        // The working directory belongs to the whole test process, so it is put back right after
        // the run, before anything is checked.
        std::string previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        ProgramRun run = run_program(c.program, args, c.options);
        std::filesystem::current_path(previous);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        bool viewer = false;
#ifdef MAPTOOLS_VIEWERS
        // Compared as strings, since comparing the two char pointers would compare addresses.
        viewer = std::string(c.program) == FUELCOLS_PATH || std::string(c.program) == FUELROWS_PATH;
#endif
        // With standard output redirected or closed there is nothing captured to measure, so the
        // size check below must not apply.
        bool captured = c.options.stdout_path.empty() && !c.options.close_stdout;
        if (c.status != 0 || viewer) {
            EXPECT_EQ(run.out, "");
        } else if (captured) {
            // Only the size is compared here: a run that succeeds gives the same length whatever
            // its inputs. The content is compared in the FIFO and noisy map tests.
            EXPECT_EQ(run.out.size(), 11533u);
        }
    }
}

// The shell empties the output file first: an input that is also the output
// would be read as nothing. /dev/null for both is no such case.
TEST(BadInput, InputThatIsTheOutputIsRefused)
{
    struct Case {
        const char* name;
        const char* program;
        bool with_map;
        const char* output; // "hex", "map", "link" (a symbolic link to the hex file) or a path
        int status;
        const char* err;
    };
    const char* hex_is_output = "Input hex file is output file: Invalid argument\r\n";
    const Case cases[] = {
        {"mapmerge into its image", MAPMERGE_PATH, true, "hex", 22, hex_is_output},
        {"timmerge into its image", TIMMERGE_PATH, true, "hex", 22, hex_is_output},
        {"mapmerge into its map", MAPMERGE_PATH, true, "map", 22, "Input text file is output file: Invalid argument\r\n"},
        {"timmerge into a link to its image", TIMMERGE_PATH, true, "link", 22, hex_is_output},
        {"mapdump into its image", MAPDUMP_PATH, false, "hex", 22, hex_is_output},
        {"mapmerge with /dev/null in and out", MAPMERGE_PATH, true, "/dev/null", 0, ""},
        {"mapdump with /dev/null in and out", MAPDUMP_PATH, false, "/dev/null", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        bool devnull = std::string(c.output) == "/dev/null";
        // One valid record: a single byte 11 at address 0. The bytes 01, 00, 00, 00 and 11 add up
        // to 12 in hex, and EE brings the sum to 100, so its low byte is zero. The image is thus
        // well formed, and a refusal can only come from the output being the same file.
        std::string hex = devnull ? "/dev/null" : dir.file("image.hex", ":0100000011EE\r\n");
        std::string map = dir.file("map.txt", good_map());
        std::string link = dir.path() + "/link.hex";
        // Made for every case, though just one writes through it. The link has another path but
        // leads to the same file, so comparing names alone would not catch it.
        ASSERT_EQ(symlink(hex.c_str(), link.c_str()), 0);
        std::vector<std::string> args = {hex};
        if (c.with_map)
            args.push_back(map);
        RunOptions options;
        std::string output = c.output;
        // Turns the words hex, map and link into this run's paths; any other text is taken as a
        // path itself, as /dev/null is.
        options.stdout_path = output == "hex" ? hex : output == "map" ? map : output == "link" ? link : output;

        ProgramRun run = run_program(c.program, args, options);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        // /dev/null reads as empty whatever was written to it, so the check would tell nothing
        // there.
        if (!devnull) {
            EXPECT_EQ(read_file(options.stdout_path), "") << "nothing is written";
        }
    }
}

TEST(BadInput, MapOnAFifo)
{
    ScratchDir dir;
    std::string fifo = dir.path() + "/map.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing waits until someone opens it for reading, so the writer needs its
    // own thread beside the program's run. The pieces are 7 bytes, the last one whatever remains.
    std::thread writer([&] {
        int fd = open(fifo.c_str(), O_WRONLY);
        std::string map = good_map();
        // In small pieces, so the reader sees many short reads.
        for (std::size_t i = 0; i < map.size(); i += 7)
            (void)!write(fd, map.data() + i, std::min<std::size_t>(7, map.size() - i));
        // The program sees the end of the map only when this last writing end is closed.
        close(fd);
    });
    ProgramRun run = run_program(MAPMERGE_PATH, {dir.file("image.hex", ""), fifo});
    writer.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");

    // The same map from a plain file gives the output to compare with, so short reads must not
    // change a byte.
    ProgramRun plain = run_program(MAPMERGE_PATH, {dir.file("image2.hex", ""), dir.file("map.txt", good_map())});
    EXPECT_EQ(run.out, plain.out);
}

TEST(BadInput, NoisyMapGivesTheCleanImage)
{
    ScratchDir dir;
    std::string hex = dir.file("image.hex", "");
    ProgramRun clean = run_program(MAPMERGE_PATH, {hex, dir.file("clean.txt", good_map())});
    ProgramRun noisy = run_program(MAPMERGE_PATH, {hex, dir.file("noisy.txt", noisy_map())});
    // Two failing runs could agree on an empty output, so the clean run has to succeed before the
    // comparison means something.
    ASSERT_EQ(clean.status, 0);
    EXPECT_EQ(noisy.out, clean.out);
}

// Over the file size limit a write fails (EFBIG) and each program says so as it
// says any failed write, instead of dying by the signal without a word.
TEST(BadInput, AFileSizeLimitIsAFailedWrite)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", good_map());
    std::string other = good_map();
    // The first line is the heading, so the text after its line end is the first value. By
    // good_map's formula that value is 0, and 7F makes it differ, which gives mapdiff something to
    // write.
    other.replace(other.find("\r\n") + 2, 2, "7F"); // timing row 0, column 0
    std::string changed = dir.file("changed.txt", other);
    std::string empty_hex = dir.file("empty.hex", "");
    RunOptions whole;
    whole.stdout_path = dir.path() + "/image.hex";
    // Made without the limit, since mapdump needs a whole image as its input. If this run fails
    // the cases below would mean nothing, hence the assertion.
    ASSERT_EQ(run_program(MAPMERGE_PATH, {empty_hex, map}, whole).status, 0);
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {MAPMERGE_PATH, {empty_hex, map}, "Could not write output hex file: File too large\r\n"},
        {TIMMERGE_PATH, {empty_hex, map}, "Could not write output hex file: File too large\r\n"},
        {MAPDUMP_PATH, {whole.stdout_path}, "Could not write output text file: File too large\r\n"},
        {MAPDIFF_PATH, {map, changed}, "Could not write output: File too large\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        RunOptions limited;
        limited.stdout_path = dir.path() + "/out";
        // prlimit starts the program with its files limited to 64 bytes, so a longer output fails
        // part of the way through.
        limited.command_prefix = {"/usr/bin/prlimit", "--fsize=64"};
        ProgramRun run = run_program(c.program, c.args, limited);
        // The default action of SIGXFSZ ends the process. No signal together with the status EFBIG
        // shows that the program lived on to report the failed write itself.
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, EFBIG);
        EXPECT_EQ(run.err, c.err);
    }
}
