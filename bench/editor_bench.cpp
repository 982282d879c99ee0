// The editor's work per key and its start-up: a key's edit, the graph, and
// the screen update into a terminal that goes nowhere; the whole program up
// to its first full screen on a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <curses.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "editor_graph.h"
#include "editor_screen.h"
#include "editor_state.h"
#include "map_source.h"

namespace {

// Times three things: an edit key followed by a redraw, the building of the graph pane alone, and
// a whole program start on a pseudo-terminal. The first two share one editor state, opened at the
// first call and kept for the process, so edits made by one run are still there in the next. Setup
// that fails aborts, as there would be nothing to measure.
EditorState& example_state()
{
    static EditorState state;
    static bool opened = false;
    if (!opened) {
        if (state.session.open(EXAMPLE_MAP).failed())
            std::abort();
        static MapSource stock;
        if (load_map_source(EXAMPLE_IMAGE, stock).failed())
            std::abort();
        ReferenceMap reference;
        reference.timing = reference.fuel = true;
        reference.bytes = bytes_of(MapTables {stock.timing.table, stock.fuel.table});
        state.reference = reference;
        opened = true;
    }
    return state;
}

// Curses on /dev/null, as large as the benchmark asks.
EditorScreen& start_offscreen_terminal(int columns, int rows)
{
    // newterm runs only at the first call; later calls keep the same curses screen and just change
    // its size.
    static SCREEN* screen = nullptr;
    static EditorScreen editor_screen;
    if (!screen) {
        FILE* out = std::fopen("/dev/null", "w");
        FILE* in = std::fopen("/dev/null", "r");
        screen = newterm("xterm-256color", out, in);
        if (!screen)
            std::abort();
        editor_screen.start_colors();
    }
    // /dev/null has no window size curses could ask for, so the size is set by hand, rows first.
    resize_term(rows, columns);
    return editor_screen;
}

void BM_KeyEditGraphAndScreen(benchmark::State& bench)
{
    int columns = int(bench.range(0)), rows = int(bench.range(1));
    EditorState& state = example_state();
    EditorScreen& screen = start_offscreen_terminal(columns, rows);
    TerminalSize size {columns, rows, 0, 0};
    // Paired with the Tab after the loop, because the state is shared and the library may call
    // this function several times while it settles the iteration count.
    handle_key(state, {Key::Tab});
    int n = 0;
    for (auto _ : bench) {
        // '+' at n = 0, '-' at n = 1, and so on, so the presses do not all push the same way.
        handle_key(state, {Key::Character, n++ % 2 ? '-' : '+'});
        screen.draw(state, size, true);
    }
    handle_key(state, {Key::Tab});
}
BENCHMARK(BM_KeyEditGraphAndScreen)->Args({80, 24})->Args({120, 40})->Args({250, 70})->Args({400, 120})->Unit(benchmark::kMicrosecond);

void BM_GraphPane(benchmark::State& bench)
{
    EditorState& state = example_state();
    static EditorGraph graph;
    std::vector<GraphCell> cells;
    MapTables tables = state.session.tables();
    // A braille character is 2 dots wide and 4 high: 78 by 6 cells make a picture of 156 by 24
    // dots.
    BraillePicture picture {int(bench.range(0)) * 2, int(bench.range(1)) * 4, 0};
    for (auto _ : bench) {
        draw_fuel_view(graph, tables.fuel, &tables.fuel, CurveOrientation::PerColumn, 3, 4);
        compose_graph_cells(graph, picture, cells);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_GraphPane)->Args({78, 6})->Args({120, 40})->Unit(benchmark::kMicrosecond);

// Runs mapedit on a pseudo-terminal until its status line arrives: the last
// line of the first screen curses sends.
void BM_StartToFirstScreen(benchmark::State& bench)
{
    for (auto _ : bench) {
        // Given to forkpty, so the terminal already has its size when the program starts.
        winsize size {};
        size.ws_col = 120;
        size.ws_row = 40;
        int master = -1;
        pid_t child = forkpty(&master, nullptr, nullptr, &size);
        if (child == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            execl(MAPEDIT_PATH, "mapedit", EXAMPLE_MAP, static_cast<char*>(nullptr));
            // Reached only when execl fails; _exit keeps the child from running the benchmark's
            // own exit handlers.
            _exit(127);
        }
        std::string seen;
        char buffer[4096];
        // The whole text so far is searched, since the word may be split between two reads.
        while (seen.find("opened") == std::string::npos) {
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            seen.append(buffer, std::size_t(got));
        }
        bench.PauseTiming();
        kill(child, SIGTERM);
        // Drains the output until the terminal closes, so the child cannot hang on a full terminal
        // buffer while it ends.
        while (read(master, buffer, sizeof buffer) > 0) {
        }
        waitpid(child, nullptr, 0);
        close(master);
        bench.ResumeTiming();
    }
}
// The work happens in a child process, which this process's CPU time would not show, so wall time
// counts.
BENCHMARK(BM_StartToFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

}

BENCHMARK_MAIN();
