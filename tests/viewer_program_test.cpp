// Runs the built fuelcols and fuelrows: failures, the wait, image displays,
// and the picture in a real terminal under tmux.
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "braille_picture.h"
#include "fuel_graph.h"
#include "png_decoding.h"
#include "test_support.h"
#include "tmux_session.h"

namespace {

// Runs the built viewers as child processes and checks their exit status, messages and pictures.
// The fixture map and the expected screen both come from one cell formula, so a picture written by
// a program can be compared pixel by pixel with what draw_fuel_graph puts on a surface in this
// process. The first tests cover refusals, colours, formats and the wait at the end. The later
// ones cover where a picture may go: through links, into a FIFO, a full device or a pipe, and what
// is left in the directory after success or failure.
int fuel_value(int r, int c)
{
    return (0x20 + r * 0x15 + c * c * 2) & 0xFF;
}

// Makes a fuel table of the first count rows under its heading. A count below nine gives the short
// tables that the failure cases need.
std::string fuel_rows(int count)
{
    return "Fuel map\r\n" + map_text_rows({.fuel = fuel_value}, MapTable::Fuel, 0, count);
}

// Fifteen values, more than the nine of a fuel row. Placed after eight fuel rows, it must not be
// taken for the ninth.
const std::string TIMING_ROW = "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n";
// Two timing rows only: the viewers read the fuel table alone.
const std::string MAP = map_text({.timing = [](int, int c) { return c + 1; },
                                  .fuel = fuel_value,
                                  .timing_rows = 2,
                                  .fuel_heading = "Fuel map"}) +
                        "anything after";

// Holds the values that a viewer should read from MAP. The mask in fuel_value matters in the last
// row: row 8, column 6 is 32 + 168 + 72 = 272, which wraps to 16, so the curves also contain a
// sudden drop.
FuelTable expected_table()
{
    FuelTable table;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            table[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = static_cast<std::int16_t>(fuel_value(r, c));
    return table;
}

// Draws with the same library call the viewers are measured against, but in this process. The
// default mode serves the two-colour comparisons; pass MODE_EGA_HIRES where the colours themselves
// are compared.
GraphicsSurface expected_screen(CurveOrientation orientation, int mode = MODE_HIRES)
{
    GraphicsSurface surface;
    gfx_set_mode(surface, mode);
    draw_fuel_graph(surface, expected_table(), orientation, HIRES_WIDTH, HIRES_HEIGHT);
    return surface;
}

// Pairs each program with the orientation its picture must have, so that tests can loop over both.
struct Viewer {
    const char* name;
    const char* path;
    CurveOrientation orientation;
};

const Viewer VIEWERS[] = {
    {"fuelcols", FUELCOLS_PATH, CurveOrientation::PerColumn},
    {"fuelrows", FUELROWS_PATH, CurveOrientation::PerRow},
};

struct FailureCase {
    const char* name;
    std::vector<std::string> args; // "MAP" stands for the fixture file
    // Contents of the fixture file, which is written even when args do not mention it.
    std::string map;
    int status;
    std::string err;
};

// The messages end in the system's text for an error number, and the exit status is that same
// number: 22 for an invalid argument, 2 for no such file.
const std::string USAGE = "Required parameter is Inputfile: Invalid argument\r\n";
const std::string CANNOT_OPEN = "Could not open input file: No such file or directory\r\n";
const std::string INCOMPLETE = "Could not locate all fuel data in input file: No such file or directory\r\n";

// Keep this table below MAP and the message strings. Objects in one source file are initialised in
// the order of their definition, and the cases copy those strings. In the Ctrl-Z case a complete
// table follows the mark, so the expected failure shows that reading stops there.
const FailureCase failure_cases[] = {
    {"no argument", {}, MAP, 22, USAGE},
    {"two arguments", {"MAP", "MAP"}, MAP, 22, USAGE},
    {"missing file", {"missing.txt"}, "", 2, CANNOT_OPEN},
    {"a directory", {"."}, "", 2, CANNOT_OPEN},
    {"eight fuel rows only", {"MAP"}, fuel_rows(8) + TIMING_ROW, 2, INCOMPLETE},
    {"rows behind a Ctrl-Z", {"MAP"}, fuel_rows(5) + "\x1A" + fuel_rows(9), 2, INCOMPLETE},
    {"nine values and a word are no row", {"MAP"}, fuel_rows(8) + "01 02 03 04 05 06 07 08 09 Fuel\r\n", 2, INCOMPLETE},
};

// Replaces each argument that is exactly "MAP" with the real path, which is not known until the
// scratch directory exists.
std::vector<std::string> with_fixture(const std::vector<std::string>& args, const std::string& map_path)
{
    std::vector<std::string> out;
    for (const std::string& a : args)
        out.push_back(a == "MAP" ? map_path : a);
    return out;
}

// Pixels of a binary PBM that differ from the screen: rows of 80 bytes, the
// leftmost pixel in the top bit, 1 for foreground.
int pbm_mismatches(const std::string& pbm, const GraphicsSurface& screen)
{
    const std::string header = "P4\n640 200\n";
    // A size other than 11 + 16000 bytes or a different header gives -1, which no count of wrong
    // pixels can equal. Checking the size first also keeps the indexing below inside the string.
    if (pbm.size() != header.size() + 80 * 200 || pbm.compare(0, header.size(), header) != 0)
        return -1;
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Pixel x = 10, y = 1 lies in byte 1 * 80 + 10 / 8 = 81 after the header, at bit 7 -
            // 10 % 8 = 5. Any nonzero colour on the screen counts as foreground.
            auto byte = static_cast<unsigned char>(pbm[header.size() + static_cast<std::size_t>(y * 80 + x / 8)]);
            wrong += ((byte >> (7 - x % 8)) & 1) != (screen.pixel(x, y) != 0);
        }
    }
    return wrong;
}

}

TEST(ViewerPrograms, FailuresTouchNoDisplay)
{
    for (const Viewer& viewer : VIEWERS) {
        for (const FailureCase& c : failure_cases) {
            SCOPED_TRACE(std::string(viewer.name) + ": " + c.name);
            ScratchDir dir;
            std::string map = dir.file("map.txt", c.map);
            RunOptions options;
            // A picture file is requested in the failing runs too, so that a viewer drawing before
            // it has checked its input would be noticed.
            options.env = {"MAPTOOLS_DISPLAY=pbm:" + dir.path() + "/graph.pbm"};
            ProgramRun run = run_program(viewer.path, with_fixture(c.args, map), options);
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(run.err, c.err);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(read_file(dir.path() + "/graph.pbm"), "") << "nothing was drawn";
        }
    }
}

TEST(ViewerPrograms, UnknownDisplayIsRefusedBeforeAnything)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", MAP);
    // The three settings are an unknown name, a known form with its path left out, and a terminal
    // kind that is not in the list. The map is valid, so only the setting can cause the refusal.
    for (const char* setting : {"MAPTOOLS_DISPLAY=vga", "MAPTOOLS_DISPLAY=png:", "MAPTOOLS_DISPLAY=terminal:vt100"}) {
        SCOPED_TRACE(setting);
        RunOptions options;
        options.env = {setting};
        ProgramRun run = run_program(FUELCOLS_PATH, {map}, options);
        EXPECT_EQ(run.status, 22);
        EXPECT_EQ(run.err, "Unknown MAPTOOLS_DISPLAY (none, terminal, terminal:braille|sixel|kitty|iterm2, pbm:PATH, "
                           "png:PATH, svg:PATH): Invalid argument\r\n");
    }
}

TEST(ViewerPrograms, ColourSettingKeepsThePixelsOrIsRefused)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", MAP);
    // An empty setting is accepted like 2 and 16. All three are compared with the two-colour
    // screen, because a PBM records only whether a pixel is foreground, and that must not depend
    // on the colours.
    for (const char* colours : {"MAPTOOLS_COLOURS=16", "MAPTOOLS_COLOURS=2", "MAPTOOLS_COLOURS="}) {
        SCOPED_TRACE(colours);
        RunOptions options;
        options.env = {colours, "MAPTOOLS_DISPLAY=pbm:" + dir.path() + "/graph.pbm"};
        ProgramRun run = run_program(FUELCOLS_PATH, {map}, options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(pbm_mismatches(read_file(dir.path() + "/graph.pbm"), expected_screen(CurveOrientation::PerColumn)), 0);
    }
    for (const char* colours : {"MAPTOOLS_COLOURS=256", "MAPTOOLS_COLOURS=yes"}) {
        SCOPED_TRACE(colours);
        RunOptions options;
        options.env = {colours, "MAPTOOLS_DISPLAY=pbm:" + dir.path() + "/refused.pbm"};
        ProgramRun run = run_program(FUELCOLS_PATH, {map}, options);
        EXPECT_EQ(run.status, 22);
        EXPECT_EQ(run.err, "Unknown MAPTOOLS_COLOURS (2, 16): Invalid argument\r\n");
        // Tests for existence instead of contents, as even an empty file would mean the display
        // was opened before the setting was checked.
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/refused.pbm"));
    }
}

TEST(ViewerPrograms, PictureThatWouldReplaceTheMapIsRefused)
{
    const std::string refused = "Input file is picture file: Invalid argument\r\n";
    for (const char* form : {"pbm:", "png:", "svg:"}) {
        for (const char* name : {"map.txt", "link.txt"}) {
            SCOPED_TRACE(std::string(form) + name);
            ScratchDir dir;
            std::string map = dir.file("map.txt", MAP);
            // The link has another name but leads to the map, so comparing path strings would not
            // be enough to protect it.
            std::filesystem::create_symlink("map.txt", dir.path() + "/link.txt");
            RunOptions options;
            options.env = {std::string("MAPTOOLS_DISPLAY=") + form + dir.path() + "/" + name};
            ProgramRun run = run_program(FUELCOLS_PATH, {map}, options);
            EXPECT_EQ(run.status, 22);
            EXPECT_EQ(run.err, refused);
            // The message alone does not prove that the map survived, so its contents are compared
            // as well.
            EXPECT_EQ(read_file(map), MAP);
        }
    }
    // Standard output into the map: the shell has emptied it already, so say why.
    ScratchDir dir;
    std::string map = dir.file("map.txt", MAP);
    RunOptions options;
    options.env = {"MAPTOOLS_DISPLAY=png:-"};
    // Here the picture has no path of its own, so the clash can only be found through the open
    // standard output.
    options.stdout_path = map;
    ProgramRun run = run_program(FUELCOLS_PATH, {map}, options);
    EXPECT_EQ(run.status, 22);
    EXPECT_EQ(run.err, refused);
}

TEST(ViewerPrograms, BothOrientationsDrawTheLibrarysPicture)
{
    for (const Viewer& viewer : VIEWERS) {
        SCOPED_TRACE(viewer.name);
        ScratchDir dir;
        std::string map = dir.file("map.txt", MAP);
        RunOptions options;
        options.env = {"MAPTOOLS_DISPLAY=pbm:" + dir.path() + "/graph.pbm"};
        ProgramRun run = run_program(viewer.path, {map}, options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(pbm_mismatches(read_file(dir.path() + "/graph.pbm"), expected_screen(viewer.orientation)), 0);
    }
}

TEST(ViewerPrograms, PngIsTheScreenAtFourToThree)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", MAP);
    std::string path = dir.path() + "/graph.png";
    RunOptions options;
    options.env = {"MAPTOOLS_DISPLAY=png:" + path};
    ASSERT_EQ(run_program(FUELROWS_PATH, {map}, options).status, 0);

    // The PNG has 480 lines for the 200 of the screen, a stretch of 2.4, so decode_png is given
    // the screen to compare with.
    DecodedPng png = decode_png(read_file(path), expected_screen(CurveOrientation::PerRow));
    ASSERT_TRUE(png.decoded);
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
    EXPECT_EQ(png.mismatches, 0);
}

TEST(ViewerPrograms, ColourPngShowsTheGraphsColours)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", MAP);
    std::string path = dir.path() + "/graph.png";
    RunOptions options;
    options.env = {"MAPTOOLS_DISPLAY=png:" + path, "MAPTOOLS_COLOURS=16"};
    ASSERT_EQ(run_program(FUELCOLS_PATH, {map}, options).status, 0);

    // The reference is drawn in the 16-colour mode, so a wrong colour counts as a mismatch even
    // where the shape is right.
    DecodedPng png = decode_png(read_file(path), expected_screen(CurveOrientation::PerColumn, MODE_EGA_HIRES));
    ASSERT_TRUE(png.decoded);
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
    EXPECT_EQ(png.mismatches, 0);
    // Black, white for the frame, and curves 0 to 8 in colours 1 to 9 (curve 6 shares the grid's grey).
    EXPECT_EQ(png.colours, 11);
}

TEST(ViewerPrograms, WaitEndsAtTheEndOfInputOrTheFirstLine)
{
    // One input together with the way it is fed to the viewer.
    struct WaitCase {
        std::string input;
        bool pipe; // stays open after the input: only a line feed or Ctrl-Z ends the wait
    };
    // The two inputs without a line feed or Ctrl-Z are not held open, so the end of input has to
    // end the wait. In the others a viewer waiting for the end of input would hang, and lines
    // after the first must not matter.
    const WaitCase cases[] = {
        {"", false}, {"no line end", false}, {"\n", true}, {"first\nsecond\nthird\n", true},
        {"CR LF\r\n", true}, {"Ctrl-Z ends the input\x1a", true},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.input);
        ScratchDir dir;
        std::string map = dir.file("map.txt", MAP);
        RunOptions options;
        options.stdin_data = c.input;
        options.stdin_pipe = c.pipe;
        // Turns a viewer that never stops waiting into a failed run.
        options.time_limit_seconds = 10;
        ProgramRun run = run_program(FUELCOLS_PATH, {map}, options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
    }
    ScratchDir dir;
    std::string map = dir.file("map.txt", MAP);
    RunOptions closed;
    // With no standard input at all there is nothing to wait for, and that must not count as an
    // error.
    closed.close_stdin = true;
    EXPECT_EQ(run_program(FUELROWS_PATH, {map}, closed).status, 0);
}

TEST(ViewerPrograms, DisplayThatShowsNoGraphicsStillWaitsAndSucceeds)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", MAP);
    // run_program gives the program no controlling terminal; "none" shows text only anyway.
    for (const char* setting : {"MAPTOOLS_DISPLAY=none", "MAPTOOLS_DISPLAY=terminal"}) {
        RunOptions options;
        options.env = {setting};
        options.stdin_data = "\n";
        ProgramRun run = run_program(FUELROWS_PATH, {map}, options);
        EXPECT_EQ(run.status, 0) << setting;
        EXPECT_EQ(run.err, "") << setting;
    }
}

TEST(ViewerPrograms, PictureThatCannotBeWrittenIsAFailure)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", MAP);
    for (const char* kind : {"pbm", "png", "svg"}) {
        SCOPED_TRACE(kind);
        RunOptions options;
        // The parent directories do not exist, so creating the file fails with error 2, which is
        // also the expected exit status.
        options.env = {std::string("MAPTOOLS_DISPLAY=") + kind + ":" + dir.path() + "/no/such/dir/graph"};
        ProgramRun run = run_program(FUELCOLS_PATH, {map}, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "Could not write the picture: No such file or directory\r\n");
    }
}

TEST(ViewerPrograms, PictureReplacesTheOldFileWhole)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", MAP);
    std::string path = dir.file("graph.pbm", "old contents");
    RunOptions options;
    options.env = {"MAPTOOLS_DISPLAY=pbm:" + path};
    ASSERT_EQ(run_program(FUELROWS_PATH, {map}, options).status, 0);
    EXPECT_EQ(read_file(path).substr(0, 11), "P4\n640 200\n");
    // The 11 bytes of the header plus 200 rows of 80 bytes make 16011, so nothing of the old
    // contents may remain behind the picture.
    EXPECT_EQ(read_file(path).size(), 11 + 80 * 200u);
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.path()))
        entries += entry.is_regular_file();
    // The two regular files are map.txt and graph.pbm.
    EXPECT_EQ(entries, 2) << "no temporary file is left behind";
}

namespace {

// Writes map.txt into dir before the run, so directory listings taken afterwards include it. It
// runs fuelcols, so compare its pictures with the PerColumn screen.
ProgramRun show_in_file(const ScratchDir& dir, const std::string& setting)
{
    std::string map = dir.file("map.txt", MAP);
    RunOptions options;
    options.env = {"MAPTOOLS_DISPLAY=" + setting};
    return run_program(FUELCOLS_PATH, {map}, options);
}

// Gives the file type and permission bits together, or 0 if there is no such entry. It uses lstat,
// so a link is reported as a link and not as its target.
mode_t mode_of(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// A node that writes like /dev/full, made in dir where the system allows it.
// /dev/full itself is used only when we could not replace it if we tried.
std::string full_device(const ScratchDir& dir)
{
    std::string copy = dir.path() + "/full";
    if (mknod(copy.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        // Creating the node is not enough: on a file system mounted without device support mknod
        // can succeed while opening fails. In that case the node is removed again and the fallback
        // below decides.
        int fd = open(copy.c_str(), O_WRONLY);
        if (fd >= 0) {
            close(fd);
            return copy;
        }
        unlink(copy.c_str());
    }
    // An empty result tells the caller to skip the test.
    return access("/dev", W_OK) != 0 ? "/dev/full" : "";
}

}

TEST(ViewerPrograms, PictureGoesThroughALinkToItsTargetAndKeepsItsMode)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() + "/pictures");
    std::string target = dir.file("pictures/graph.pbm", "old contents");
    // Permissions that a newly created file would not normally get, so that keeping them can be
    // told from creating the file afresh.
    chmod(target.c_str(), 0600);
    std::filesystem::create_symlink("pictures/graph.pbm", dir.path() + "/link.pbm");
    // The target of this link does not exist yet. Both links are relative, so they must be
    // resolved from the directory that holds the link.
    std::filesystem::create_symlink("pictures/new.pbm", dir.path() + "/dangling.pbm");
    ProgramRun to_old = show_in_file(dir, "pbm:" + dir.path() + "/link.pbm");
    ProgramRun to_new = show_in_file(dir, "pbm:" + dir.path() + "/dangling.pbm");

    for (const ProgramRun& run : {to_old, to_new}) {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
    GraphicsSurface screen = expected_screen(CurveOrientation::PerColumn);
    EXPECT_EQ(pbm_mismatches(read_file(target), screen), 0);
    EXPECT_EQ(pbm_mismatches(read_file(dir.path() + "/pictures/new.pbm"), screen), 0);
    EXPECT_EQ(mode_of(target), S_IFREG | 0600);
    // The link must still be a link: writing over the link itself would leave the target with its
    // old contents.
    EXPECT_EQ(std::filesystem::read_symlink(dir.path() + "/link.pbm"), "pictures/graph.pbm");
    // Both directories are listed, because a temporary file could be left beside the link or
    // beside its target.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dangling.pbm", "link.pbm", "map.txt", "pictures"}));
    EXPECT_EQ(names_in(dir.path() + "/pictures"), (std::vector<std::string>{"graph.pbm", "new.pbm"}));
}

TEST(ViewerPrograms, PictureIsWrittenIntoAFifoNotOverIt)
{
    ScratchDir dir;
    std::string fifo = dir.path() + "/graph.pbm";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing: the viewer's open does not wait,
    // and the picture fits in the pipe's buffer.
    int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ProgramRun run = show_in_file(dir, "pbm:" + fifo);
    std::string received;
    char buffer[4096];
    // This descriptor is also open for writing, so the pipe never reports its end. Once it is
    // empty, the nonblocking read returns -1 and the loop stops. The viewer has already exited, so
    // nothing more can arrive.
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(got));
    close(reader);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(pbm_mismatches(received, expected_screen(CurveOrientation::PerColumn)), 0);
    // Putting a finished file in place of the name would have turned the FIFO into a regular file.
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"graph.pbm", "map.txt"}));
}

TEST(ViewerPrograms, PictureIntoAFullDeviceFailsWithOurMessageAlone)
{
    ScratchDir dir;
    std::string device = full_device(dir);
    if (device.empty())
        GTEST_SKIP() << "no device node of our own, and /dev is writable";
    // Taken after full_device, so a node made in the scratch directory is already in the list.
    std::vector<std::string> before = names_in(dir.path());
    for (const char* kind : {"pbm:", "png:"}) {
        SCOPED_TRACE(kind);
        ProgramRun run = show_in_file(dir, kind + device);
        EXPECT_EQ(run.status, ENOSPC);
        EXPECT_EQ(run.err, "Could not write the picture: No space left on device\r\n");
        // The device must still be a character device after the failure, neither removed nor
        // replaced by a file.
        EXPECT_TRUE(S_ISCHR(mode_of(device)));
    }
    // show_in_file has added the map since the list was taken. Sorting restores the order in which
    // names_in lists the entries.
    before.push_back("map.txt");
    std::sort(before.begin(), before.end());
    EXPECT_EQ(names_in(dir.path()), before);
}

TEST(ViewerPrograms, PictureNameOfTheLongestValidLength)
{
    ScratchDir dir;
    // 251 letters and the 4 of ".png" make 255, the usual longest file name on Linux. A temporary
    // name formed by adding to this one would be too long.
    std::string name = std::string(255 - 4, 'g') + ".png";
    ProgramRun run = show_in_file(dir, "png:" + dir.path() + "/" + name);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(decode_png(read_file(dir.path() + "/" + name), expected_screen(CurveOrientation::PerColumn)).mismatches, 0);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{name, "map.txt"}));
}

TEST(ViewerPrograms, PictureOnStandardOutputIntoAPipe)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", MAP);
    GraphicsSurface screen = expected_screen(CurveOrientation::PerColumn);
    for (const char* kind : {"pbm", "png"}) {
        SCOPED_TRACE(kind);
        RunOptions options;
        options.env = {std::string("MAPTOOLS_DISPLAY=") + kind + ":-"};
        // The shell receives the viewer as $0 and the map as $1, so neither path needs quoting
        // inside the script, and cat makes the viewer's standard output a pipe. The echo goes to
        // standard error to keep it out of the picture bytes.
        ProgramRun run = run_program("/bin/sh", {"-c", "\"$0\" \"$1\" | cat; echo \"$?\" >&2", FUELCOLS_PATH, map}, options);
        // Any message from the viewer would appear beside the echoed 0 and fail this comparison.
        EXPECT_EQ(run.err, "0\n");
        if (kind == std::string("pbm")) {
            EXPECT_EQ(pbm_mismatches(run.out, screen), 0);
        } else {
            DecodedPng png = decode_png(run.out, screen);
            EXPECT_TRUE(png.decoded);
            EXPECT_EQ(png.width, 640);
            EXPECT_EQ(png.height, 480);
            EXPECT_EQ(png.mismatches, 0);
        }
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"map.txt"});
}

TEST(ViewerPrograms, PictureThatFailsLeavesNothingBehind)
{
    // One way for writing to fail, with the status, signal and message the viewer must end with.
    struct Case {
        const char* name;
        std::string setting;      // DIR stands for the scratch directory
        std::string limits;       // shell commands before the viewer starts
        int status;
        int signal;
        std::string err;
    };
    // Over a file size limit the system sends a signal that by default kills the process. The
    // expected signal 0 and status EFBIG mean the viewer has to survive it and report the failed
    // write. The limit of one block is far below the 16011 bytes of the PBM.
    const Case cases[] = {
        {"a directory", "png:DIR/pictures", "", EISDIR, 0, "Could not write the picture: Is a directory\r\n"},
        {"links in a loop", "png:DIR/loop.png", "", ELOOP, 0,
         "Could not write the picture: Too many levels of symbolic links\r\n"},
        // A write over the file size limit fails, and is reported as a failed write.
        {"a PBM over the file size limit", "pbm:DIR/graph.pbm", "ulimit -f 1; ulimit -c 0; ", EFBIG, 0,
         "Could not write the picture: File too large\r\n"},
        {"a PNG over the file size limit", "png:DIR/graph.png", "ulimit -f 1; ulimit -c 0; ", EFBIG, 0,
         "Could not write the picture: File too large\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string map = dir.file("map.txt", MAP);
        std::filesystem::create_directory(dir.path() + "/pictures");
        // The link names itself, so following it never reaches a file.
        std::filesystem::create_symlink("loop.png", dir.path() + "/loop.png");
        dir.file("graph.pbm", "old contents");
        dir.file("graph.png", "old contents");
        std::vector<std::string> before = names_in(dir.path());
        std::string setting = c.setting;
        // Each setting has to contain DIR, since replace throws when find returns npos.
        setting.replace(setting.find("DIR"), 3, dir.path());
        RunOptions options;
        options.env = {"MAPTOOLS_DISPLAY=" + setting};
        // Limits set in the shell carry over to the viewer. With exec the viewer takes the place
        // of the shell, so the status and signal seen here are its own.
        ProgramRun run = run_program("/bin/sh", {"-c", c.limits + "exec \"$0\" \"$1\"", FUELCOLS_PATH, map}, options);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.signal, c.signal);
        EXPECT_EQ(run.err, c.err);
        // The same names and the old contents together show that a failed write neither leaves a
        // partial file nor damages the picture that was there.
        EXPECT_EQ(names_in(dir.path()), before);
        EXPECT_EQ(read_file(dir.path() + "/graph.pbm"), "old contents");
        EXPECT_EQ(read_file(dir.path() + "/graph.png"), "old contents");
    }
}
