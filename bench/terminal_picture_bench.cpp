// One redraw of each terminal picture: on an ordinary window and on the
// largest a terminal can report, where the bound keeps the work the same.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "fuel_graph.h"
#include "picture_layout.h"
#include "terminal_picture.h"

namespace {

// Draws one fuel graph into an off-screen surface, then times planning and encoding it as a
// terminal picture in several formats and at two window sizes. The surface is built at first use
// and only read after that, so each benchmark encodes the same picture.
const GraphicsSurface& screen()
{
    static GraphicsSurface surface = [] {
        FuelTable table;
        // Values rise along both axes: row 1, column 2 gets 0x20 + 0x12 + 10 = 0x3C.
        for_each_cell(MapTable::Fuel, [&](Cell cell) {
            at(table, cell) = static_cast<std::int16_t>(0x20 + cell.row * 0x12 + cell.column * 5);
        });
        GraphicsSurface s;
        gfx_set_mode(s, MODE_HIRES);
        draw_fuel_graph(s, table, CurveOrientation::PerColumn, HIRES_WIDTH, HIRES_HEIGHT);
        return s;
    }();
    return surface;
}

void redraw(benchmark::State& state, TerminalPicture picture, TerminalSize size)
{
    // Far above the largest window below, 65520 by 65504 pixels, so this limit is not what bounds
    // the picture.
    const SixelLimit no_limit = {1'000'000'000, 1'000'000'000};
    std::size_t bytes = 0;
    for (auto _ : state) {
        PicturePlan plan = plan_picture(picture, size, no_limit);
        std::string out = terminal_picture(picture, screen(), plan);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    rusage usage {};
    // The peak belongs to the whole process and never falls, so a later benchmark reports at least
    // the peak of those before it; run one alone for its own figure.
    getrusage(RUSAGE_SELF, &usage);
    state.counters["bytes"] = double(bytes);
    state.counters["peak_rss_kb"] = double(usage.ru_maxrss);
}

// Columns, rows, then the size in pixels: cells of 10 by 20 here, 16 by 32 below.
constexpr TerminalSize ORDINARY = {100, 30, 1000, 600};
constexpr TerminalSize LARGEST = {4095, 2047, 4095 * 16, 2047 * 32};

}

BENCHMARK_CAPTURE(redraw, braille_100x30, TerminalPicture::Braille, ORDINARY)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, sixel_100x30, TerminalPicture::Sixel, ORDINARY)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, kitty_100x30, TerminalPicture::Kitty, ORDINARY)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, braille_4095x2047, TerminalPicture::Braille, LARGEST)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, sixel_4095x2047, TerminalPicture::Sixel, LARGEST)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, kitty_4095x2047, TerminalPicture::Kitty, LARGEST)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, iterm2_4095x2047, TerminalPicture::Iterm2, LARGEST)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
