// Helpers for the tests: scratch files, running a built program, CR LF text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "map_table.h"

// A scratch directory that lives as long as the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes content to a file of that name and returns its path.
    std::string file(const std::string& name, std::string_view content) const;

private:
    std::string path_;
};

struct RunOptions {
    std::string stdin_data;
    // stdin_data through a pipe that stays open until the program ends.
    bool stdin_pipe = false;
    bool close_stdin = false;
    bool close_stdout = false;
    std::string stdout_path;           // instead of capturing
    // NAME=value entries; each replaces an inherited variable of that name.
    std::vector<std::string> env;
    // The program is killed after this long, and the test fails.
    int time_limit_seconds = 30;
    // A command the program runs under, such as Wine.
    std::vector<std::string> command_prefix;
};

struct ProgramRun {
    int status = -1;     // exit status, or -1 when ended by a signal
    int signal = 0;      // the ending signal, or 0
    bool timed_out = false;
    std::string out;
    std::string err;
};

// Runs program without a controlling terminal. It inherits the caller's
// environment except the variables that change what the suite's programs do
// (MAPTOOLS_DISPLAY, the terminal's and the locale's), so a test sets those
// it depends on.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options = {});

std::string read_file(const std::string& path);

// The timing table of a definition file, names, units, scale, offset and
// breakpoints all given, for tests to follow with a fuel table of their own.
inline constexpr char TIMING_DEFINITION[] = R"([timing]
name = "Ignition advance"
unit = "deg"
scale = 0.75
offset = -4
[timing.rows]
name = "Manifold pressure"
unit = "kPa"
values = [20, 26, 32, 38, 44, 50, 56, 62, 68, 74, 80, 86, 92, 97]
[timing.columns]
name = "Engine speed"
unit = "rpm"
values = [600, 1100, 1600, 2100, 2600, 3100, 3600, 4100, 4600, 5100, 5600, 6100, 6600, 7100, 7650]
)";

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string& dir);

// Turns every LF into CR LF.
std::string crlf(std::string_view text);

// A row of a map text file as mapdump writes it, without the line end:
// value(0) to value(count - 1), each cut to a byte, as two upper-case
// hexadecimal digits, with a blank between two values.
std::string hex_row(int count, const std::function<int(int)>& value);

// Two upper-case hexadecimal digits of the value cut to a byte.
std::string hex_byte(int value);

// The map text file of the tests, built from the value of each cell: a
// heading line and the rows of each table, each row's values written by
// `written` with a blank between two, then the note, then the line end.
// The defaults are both tables whole, timing cell (r, c) 0x10 + r + c and
// fuel cell (r, c) 0x40 + 8 r + c, in DOS lines.
struct MapText {
    std::function<int(int row, int column)> timing = [](int r, int c) { return 0x10 + r + c; };
    std::function<int(int row, int column)> fuel = [](int r, int c) { return 0x40 + 8 * r + c; };
    int timing_rows = TIMING_ROWS;
    int fuel_rows = FUEL_ROWS;
    std::string timing_heading = "Timing"; // no line when empty
    std::string fuel_heading = "Fuel";
    bool blank_before_fuel = false;        // an empty line between the tables
    std::function<std::string(int value)> written = hex_byte;
    std::function<std::string(MapTable table, int row)> note = nullptr; // after the values
    std::string end = "\r\n";
};

std::string map_text(const MapText& map = {});

// Rows from to to (not included) of one table, as map_text writes them.
std::string map_text_rows(const MapText& map, MapTable table, int from, int to);

// The colours a picture of the 16-colour screen shows, by index, as RGB.
constexpr unsigned char STANDARD_PALETTE[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},   {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};
