// The editor core's work for one key: an edit with its history step, the
// tables the graph draws from, and a save's writing and read-back (no disk);
// and the reading of a document at start-up.
#include <benchmark/benchmark.h>
#include <string>

#include "edit_history.h"
#include "edit_operations.h"
#include "map_document.h"
#include "map_writer.h"

namespace {

std::string map_text()
{
    std::string text = "Ignition timing\r\n";
    for (int r = 0; r < TIMING_ROWS; ++r)
        text += "10 12 14 16 18 1A 1C 1E 20 22 24 26 28 2A 2A   ; a note\r\n";
    text += "\r\nFuel\r\n";
    for (int r = 0; r < FUEL_ROWS; ++r)
        text += "30 3A 44 4E 58 62 6C 76 80\r\n";
    return text;
}

const MapDocument& document()
{
    static MapDocument parsed = [] {
        MapDocument d;
        parse_map_document(map_text(), d);
        return d;
    }();
    return parsed;
}

// Each edit is undone again, so the history stays one step long and the
// next edit finds the same bytes.
void edit(benchmark::State& state, const Selection& selection, EditOperation operation)
{
    MapBytes bytes = bytes_of(document().tables);
    EditHistory history;
    for (auto _ : state) {
        history.apply(bytes, plan_edit(bytes, selection, operation));
        benchmark::DoNotOptimize(bytes);
        history.undo(bytes);
    }
}

void BM_edit_and_undo_one_cell(benchmark::State& state)
{
    edit(state, Selection::single({MapTable::Fuel, 4, 4}), EditOperation::add(1));
}

void BM_smooth_and_undo_whole_timing_table(benchmark::State& state)
{
    Selection all = Selection::between({MapTable::Timing, 0, 0}, {MapTable::Timing, TIMING_ROWS - 1, TIMING_COLUMNS - 1});
    MapBytes bytes = bytes_of(document().tables);
    // Rough values, so the smooth changes every cell.
    for (int r = 0; r < TIMING_ROWS; ++r)
        for (int c = 0; c < TIMING_COLUMNS; ++c)
            bytes.timing[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((r * 97 + c * 61) & 0xFF);
    EditHistory history;
    for (auto _ : state) {
        history.apply(bytes, plan_edit(bytes, all, EditOperation::smooth()));
        benchmark::DoNotOptimize(bytes);
        history.undo(bytes);
    }
}

void BM_tables_with(benchmark::State& state)
{
    MapBytes bytes = bytes_of(document().tables);
    for (auto _ : state)
        benchmark::DoNotOptimize(tables_with(bytes, document().tables));
}

void BM_write_and_read_back(benchmark::State& state)
{
    MapBytes bytes = bytes_of(document().tables);
    apply_step(bytes, plan_edit(bytes, Selection::between({MapTable::Fuel, 0, 0}, {MapTable::Fuel, FUEL_ROWS - 1, FUEL_COLUMNS - 1}),
                                EditOperation::add(3)));
    for (auto _ : state) {
        std::string text = write_map_text(document(), bytes);
        benchmark::DoNotOptimize(check_read_back(text, document(), bytes));
    }
}

void BM_parse_map_document(benchmark::State& state)
{
    const std::string text = map_text();
    MapDocument d;
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_map_document(text, d));
}

}

BENCHMARK(BM_edit_and_undo_one_cell)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_smooth_and_undo_whole_timing_table)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_tables_with)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_write_and_read_back)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_parse_map_document)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
