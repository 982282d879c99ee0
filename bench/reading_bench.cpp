// Throughput of the reading path: the line reader, the value scanner, the
// merge programs' table loop and the Intel HEX loader, over inputs generated
// in memory.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "eprom_image.h"
#include "hex_scan.h"
#include "intel_hex.h"
#include "map_tables.h"
#include "map_text_reading.h"
#include "text_input.h"

namespace {

// Builds inputs of about 64 MB (64 << 20 is 67,108,864 bytes), puts the chosen one in a
// memory-backed file and times the readers over it. The benchmarks all go through read_lines,
// which rewinds the file, attaches the reader again and runs the caller's work once per iteration.
// The reader and the line are shared globals, so these benchmarks must not run on several threads.
constexpr std::size_t INPUT_BYTES = 64 << 20;

std::string hex_records()
{
    EpromImage image;
    for (std::size_t a = 0; a < EPROM_BYTES; ++a)
        image.bytes[a] = static_cast<std::uint8_t>(a * 37);
    static char text[HEX_FILE_CHARS];
    // The end-of-file record and its line end are cut off; left in, the first copy would mark the
    // end of the data and the repeats after it would not count.
    std::string records(text, format_intel_hex(image, text) - END_OF_FILE_RECORD.size() - LINE_END.size());
    std::string out;
    // Only whole copies are added, so the text never exceeds INPUT_BYTES.
    while (out.size() + records.size() <= INPUT_BYTES)
        out += records;
    return out;
}

// The filler comes first and the table rows last, so a reader must pass all of it to reach the
// tables. The filler may run past INPUT_BYTES by less than one comment.
std::string map_text(const std::string& comment)
{
    std::string out;
    while (out.size() < INPUT_BYTES)
        out += comment;
    for (int r = 0; r < TIMING_ROWS; ++r)
        out += "10 12 14 16 18 1A 1C 1E 20 22 24 26 28 2A 2A ; timing\r\n";
    for (int r = 0; r < FUEL_ROWS; ++r)
        out += "30 3A 44 4E 58 62 6C 76 80\r\n";
    return out;
}

const std::string& input(int kind)
{
    // All four are built at the first call and kept, which takes some 256 MB; the place in this
    // list is the benchmark's argument. read_lines asks for its input before the timed loop, so
    // building it is not measured.
    static const std::string inputs[] = {
        hex_records(),
        map_text("; a comment line that is no row, as long map files have them by the thousand\r\n"),
        map_text("; " + std::string(300, 'n') + "\r\n"),
        map_text("01 02 03 04 05 06 07 08 ; eight values, no row\r\n"),
    };
    return inputs[kind];
}

int memory_file(const std::string& bytes)
{
    int fd = memfd_create("bench", 0);
    // write may take fewer bytes than it was offered, so the loop goes on from where it stopped.
    for (std::size_t done = 0; done < bytes.size();)
        done += static_cast<std::size_t>(write(fd, bytes.data() + done, bytes.size() - done));
    return fd;
}

TextInput reader;
TextLine line;

template <typename Each>
void read_lines(benchmark::State& state, Each each)
{
    const std::string& bytes = input(static_cast<int>(state.range(0)));
    int fd = memory_file(bytes);
    for (auto _ : state) {
        // The pass before left the file offset at the end; without the rewind the next one would
        // read nothing.
        lseek(fd, 0, SEEK_SET);
        attach_text_input(reader, fd);
        each();
    }
    close(fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_read_text_line(benchmark::State& state)
{
    read_lines(state, [] {
        std::size_t n = 0;
        // The sum gives the loop a result, so the compiler cannot drop the reading.
        while (read_text_line(reader, line))
            n += line.length;
        benchmark::DoNotOptimize(n);
    });
}

void BM_scan_map_values(benchmark::State& state)
{
    read_lines(state, [] {
        MapValues values;
        int rows = 0;
        // has_value() adds 1 for a line that row_table accepts and 0 for any other.
        while (read_text_line(reader, line))
            rows += row_table(scan_map_values(line.view(), values)).has_value();
        benchmark::DoNotOptimize(rows);
    });
}

void BM_read_map_tables(benchmark::State& state)
{
    read_lines(state, [] {
        static TableFills tables;
        // Emptied for each pass, as the static object still holds the rows of the last one.
        tables = {};
        benchmark::DoNotOptimize(read_map_tables(reader, TablesRead::TimingAndFuel, tables));
    });
}

void BM_load_intel_hex(benchmark::State& state)
{
    read_lines(state, [] {
        static EpromImage image;
        load_intel_hex(reader, image);
        benchmark::DoNotOptimize(image.bytes[0]);
    });
}

}

// 0: 64 MB of HEX records, 1: a 64 MB map text file, 2: the same with 300-character lines,
// 3: the same with lines of eight values.
BENCHMARK(BM_read_text_line)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scan_map_values)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_map_tables)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_intel_hex)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
