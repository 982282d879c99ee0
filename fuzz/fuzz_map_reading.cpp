// The table-reading loops of the merge programs and of the viewers, against a
// naive collector: the DOS text rules applied to the whole input as a string,
// then the first rows of each kind in file order.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "map_text_reading.h"

// Shared by every read below. Each one attaches the same bytes afresh, since reading uses them up,
// and closes the input before the next attach.
static TextInput input;

static std::vector<std::string> naive_lines(std::string_view bytes)
{
    // A UTF-8 byte-order mark at the start is no part of the first line.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // Cutting before the split means that text just ahead of the Ctrl-Z still counts as a last
    // line. Without one, find gives npos and everything stays.
    bytes = bytes.substr(0, bytes.find(CTRL_Z));
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR directly before LF is dropped; a lone CR, or one as the very last byte, stays
        // in the line.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        line += bytes[i];
        // The newline counts towards the length. A line of exactly MAX_LINE_CHARS characters is
        // therefore pushed without its newline, which then becomes a line of its own.
        if (bytes[i] == '\n' || line.size() == MAX_LINE_CHARS) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Passes every line of the wanted kind to store, in file order and without stopping at a full
// table. max_count goes to the classifier, so the same line may be judged differently under
// another limit.
template <typename Fill>
static void collect(Fill& fill, const std::vector<std::string>& lines, int max_count)
{
    MapValues values;
    for (const std::string& line : lines) {
        if (classify_map_line(line, max_count, values) == Fill::id)
            fill.store(values);
    }
}

// The row counts must agree too, so equal table contents alone are not enough.
template <typename Fill>
static void expect_same(const Fill& read, const Fill& naive)
{
    if (read.rows != naive.rows || read.table != naive.table)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the block size and is not part of the map text: 7 reads in blocks of
    // 7 bytes, 0 in full blocks.
    std::size_t read_limit = data[0] == 0 ? INPUT_BLOCK_BYTES : data[0];
    std::vector<std::string> lines = naive_lines({reinterpret_cast<const char*>(data + 1), size - 1});

    TimingFill timing;
    FuelFill fuel;
    collect(timing, lines, MAX_MAP_VALUES);
    collect(fuel, lines, MAX_MAP_VALUES);
    // The timing-only pass must find the same timing rows, leave the fuel table without a row, and
    // report completeness from timing alone.
    for (TablesRead read : {TablesRead::TimingAndFuel, TablesRead::Timing}) {
        bool takes_fuel = read == TablesRead::TimingAndFuel;
        TableFills tables;
        attach_bytes(input, data + 1, size - 1, read_limit);
        bool complete = read_map_tables(input, read, tables);
        close_text_input(input);
        expect_same(tables.timing, timing);
        if (takes_fuel)
            expect_same(tables.fuel, fuel);
        else if (tables.fuel.rows != 0)
            std::abort();
        if (complete != (timing.full() && (!takes_fuel || fuel.full())))
            std::abort();
    }

    // Collected again because the viewers classify lines with their own value limit.
    FuelFill viewer_fuel;
    collect(viewer_fuel, lines, VIEWER_MAX_VALUES);
    FuelFill read_fuel;
    attach_bytes(input, data + 1, size - 1, read_limit);
    bool complete = read_fuel_table(input, read_fuel);
    close_text_input(input);
    expect_same(read_fuel, viewer_fuel);
    if (complete != viewer_fuel.full())
        std::abort();
    return 0;
}
