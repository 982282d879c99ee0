// mapedit with a definition: the grids' breakpoints and the status line in
// a real terminal at two sizes, values in units at a key, and the pure parts
// (the grids' shapes, % on the value in units).
#include <gtest/gtest.h>
#include <string>

#include "definition_reader.h"
#include "edit_operations.h"
#include "editor_state.h"
#include "screen_layout.h"
#include "test_support.h"
#include "tmux_session.h"
#include "unit_values.h"

namespace {

// The fuel table gets breakpoints for its nine rows but none for its columns, so the tests also
// cover an axis that falls back to indexes. With a scale of 0.4 and no offset, byte 40 (64) reads
// 25.6 %.
const std::string definition_text = TIMING_DEFINITION + std::string(R"(
[fuel]
unit = "%"
scale = 0.4
[fuel.rows]
name = "Throttle"
unit = "%"
values = [0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5, 100]
)");

// Timing 0x1C everywhere (17 deg), fuel 0x40 + row.
std::string constant_map_text()
{
    std::string text = "Timing\r\n";
    for (int r = 0; r < 14; ++r)
        text += hex_row(15, [](int) { return 0x1C; }) + "\r\n";
    text += "Fuel\r\n";
    for (int r = 0; r < 9; ++r)
        text += hex_row(9, [&](int) { return 0x40 + r; }) + "\r\n";
    return text;
}

// EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
// function that returns one. A failed read still fails the test that called it.
MapDefinition example_definition()
{
    ScratchDir dir;
    MapDefinition definition;
    EXPECT_FALSE(read_definition_file(dir.file("map.toml", definition_text).c_str(), definition).failed());
    return definition;
}

// The timing table's cells in order hold the bytes 00 to D1.
Cell timing_cell(int index)
{
    return {MapTable::Timing, index / 15, index % 15};
}

bool has(const std::string& screen, const std::string& text)
{
    return screen.find(text) != std::string::npos;
}

// Rows count from 0. The screen must have at least that many line ends, because a find that fails
// gives npos, and npos + 1 wraps back to the start of the text.
std::string line_of(const std::string& screen, int row)
{
    std::size_t at = 0;
    for (int i = 0; i < row; ++i)
        at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
}

}

TEST(GridsLayout, BreakpointsInFullWhereTheWindowAllows)
{
    MapDefinition definition = example_definition();

    GridsLayout wide = grids_layout(&definition, 160, 50);
    ASSERT_TRUE(wide.layout.fits);
    EXPECT_EQ(wide.timing.shape.cell_columns, 6);
    EXPECT_EQ(wide.timing.column_labels.back(), "7650");
    EXPECT_EQ(wide.timing.axis_line, "kPa \\ Engine speed (rpm)");
    EXPECT_EQ(wide.fuel.row_labels[1], "12.5");
    EXPECT_EQ(wide.fuel.column_labels[8], "8") << "an axis without breakpoints keeps its indexes";

    // A click finds its cell in the wider grids: 4100 rpm is column 7, at 2 + 6 x 7 from the left.
    const ScreenLayout& at = wide.layout;
    // Three lines stand above row 0, so + 3 + 6 is row 6. The last + 3 lands inside the six-column
    // cell instead of on its edge.
    std::optional<Cell> clicked = grid_cell_at(MapTable::Timing, at.timing.left, at.timing.top,
                                               at.timing.left + 2 + 6 * 7 + 3, at.timing.top + 3 + 6, at.timing_shape);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(*clicked, (Cell {MapTable::Timing, 6, 7}));

    // 80 by 24: the narrowest cells, the timing columns in hundreds.
    GridsLayout narrow = grids_layout(&definition, 80, 24);
    ASSERT_TRUE(narrow.layout.fits);
    EXPECT_EQ(narrow.timing.shape, (GridShape {2, 3, 3}));
    // 4100 / 100 is 41, and 7650 / 100 = 76.5 rounds up to 77. Two digits are what a cell three
    // columns wide can show with a gap.
    EXPECT_EQ(narrow.timing.column_labels[7], "41");
    EXPECT_EQ(narrow.timing.column_labels[14], "77");
    EXPECT_EQ(narrow.timing.axis_line, "kPa \\ Engine speed (x100 rpm)");
    EXPECT_EQ(narrow.fuel.row_labels[1], "12.5") << "the timing rows' labels leave room";

    // Where even those do not fit, the grids as without a definition.
    GridsLayout plain = grids_layout(nullptr, 78, 17);
    GridsLayout tight = grids_layout(&definition, 78, 17);
    EXPECT_TRUE(tight.layout.fits);
    EXPECT_EQ(tight.timing.shape, plain.timing.shape);
    EXPECT_EQ(tight.timing.axis_line, "");
    EXPECT_EQ(tight.timing.column_labels, plain.timing.column_labels);
}

// The editor scales bytes and knows only offset / scale, while scale_in_units works from the
// definition; both must land on the same byte. For timing byte 1A (15.5 deg) at 110 %, with offset
// / scale = -5.33, that is 1.1 x (26 - 5.33) + 5.33 = 28.07, so 1C.
TEST(ScaleOperation, ScalesTheValueInUnitsAsTheDefinitionDoes)
{
    MapDefinition definition = example_definition();
    // A negative scale makes the value fall as the byte rises. Here zero units is byte 200 (100 -
    // 0.5 x 200), so 0 % must take every cell to C8 and not to 00.
    TableDefinition negative = definition.timing;
    negative.scale = -0.5;
    negative.offset = 100;
    for (const TableDefinition* table : {&definition.timing, &definition.fuel, &negative}) {
        // 0 % takes every value to zero units, and 250 % drives many results past what a byte
        // holds, so the two ways must agree at the limits too.
        for (double percent : {0.0, 50.0, 90.0, 105.0, 110.0, 250.0}) {
            MapBytes bytes;
            // The timing table only serves as 210 cells to hold the bytes 00 to D1, also when the
            // fuel definition is the one under test.
            for (int byte = 0; byte < 0xD2; ++byte)
                bytes.set(timing_cell(byte), static_cast<std::uint8_t>(byte));
            Selection all = Selection::between({MapTable::Timing, 0, 0}, {MapTable::Timing, 13, 14});
            EditStep step = plan_edit(bytes, all, EditOperation::scale(percent, table->offset / table->scale));
            apply_step(bytes, step);
            for (int byte = 0; byte < 0xD2; ++byte) {
                UnitsByte expected = scale_in_units(*table, static_cast<std::uint8_t>(byte), percent);
                ASSERT_EQ(bytes.get(timing_cell(byte)), expected.byte)
                    << "byte " << byte << " at " << percent << " %, scale " << table->scale;
            }
        }
    }
}

TEST(MapeditDefinition, GridHeadersAndStatusLineAtTwoSizes)
{
    ScratchDir dir;
    std::string definition = dir.file("map.toml", definition_text);
    std::string map = dir.file("map.txt", constant_map_text());
    std::string command = std::string(MAPEDIT_PATH) + " -d " + definition + " " + map;

    {
        TmuxSession tmux(command, 160, 50);
        // The program draws in its own time, so each batch of keys is followed by a wait for its
        // effect before the screen is read. Reading at once could catch the old screen.
        ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return has(s, "Timing table"); })) << tmux.capture();
        // Down to 56 kPa, right to 4100 rpm.
        tmux.send_keys("j j j j j j l l l l l l l");
        ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) {
            return has(s, "Engine speed 4100 rpm, Manifold pressure 56 kPa  1C = 17 deg");
        })) << tmux.capture();
        std::string screen = tmux.capture();
        // Only the first 24 characters, the length of the axis line, are compared, because the
        // fuel grid stands on the same screen lines.
        EXPECT_EQ(line_of(screen, 1).substr(0, 24), "kPa \\ Engine speed (rpm)");
        EXPECT_TRUE(line_of(screen, 2).starts_with("     600  1100  1600  2100  2600  3100  3600  4100")) << screen;
        EXPECT_TRUE(has(line_of(screen, 2), "7100  7650")) << screen;
        EXPECT_TRUE(line_of(screen, 3).starts_with("20    1C    1C")) << screen;
        EXPECT_TRUE(line_of(screen, 16).starts_with("97    1C")) << screen;
        EXPECT_TRUE(has(screen, "Timing 56 kPa (x: column)  4100 rpm (x: row)")) << "the graph's key";
        EXPECT_TRUE(has(line_of(screen, 48), "600") && has(line_of(screen, 48), "7100      7650")) << "its index\n" << screen;

        // x: the values in units; = takes one; % scales the value in units.
        tmux.send_keys("x");
        ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return has(s, "Values in units"); }));
        EXPECT_TRUE(line_of(tmux.capture(), 3).starts_with("20    17    17")) << tmux.capture();
        tmux.send_keys("= 1 5 . 5 Enter");
        ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return has(s, "Set to 1A = 15.5 deg: 1 cell changed"); }))
            << tmux.capture();
        EXPECT_TRUE(has(line_of(tmux.capture(), 9), "  15.5")) << tmux.capture();
        // 15.5 deg at 110 % is 17.05 deg, 28.07 steps: 1C again (of the byte, 1A x 110 % would be 1D).
        tmux.send_keys("% 1 1 0");
        // Waits until the prompt shows all three digits, so the prompt's own text is checked
        // before Enter closes it.
        ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) {
            return has(s, "Scale the selection's values in units by per cent (100 keeps them), Enter: 110_");
        })) << tmux.capture();
        tmux.send_keys("Enter");
        ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) {
            return has(s, "1C = 17 deg") && has(s, "Scaled to 110 %: 1 cell changed");
        })) << tmux.capture();
        tmux.send_keys("x");
        ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return has(s, "Values in hex"); }));
    }
    {
        TmuxSession tmux(command, 80, 24);
        ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return has(s, "Timing table"); })) << tmux.capture();
        std::string screen = tmux.capture();
        EXPECT_EQ(line_of(screen, 1).substr(0, 29), "kPa \\ Engine speed (x100 rpm)") << screen;
        EXPECT_TRUE(line_of(screen, 2).starts_with("    6 11 16 21 26 31 36 41 46 51 56 61 66 71 77")) << screen;
        EXPECT_TRUE(line_of(screen, 3).starts_with("20 1C 1C")) << screen;
        // The fuel grid beside it: its rows' breakpoints rounded to fit, its columns' indexes.
        EXPECT_TRUE(has(line_of(screen, 2), "  0  1  2  3  4  5  6  7  8")) << screen;
        EXPECT_TRUE(has(line_of(screen, 4), " 12.5 41 41")) << screen;
        EXPECT_TRUE(line_of(screen, 23).starts_with("Engine speed 600 rpm, Manifold pressure 20 kPa  1C = 17 deg")) << screen;
        tmux.send_keys("Tab");
        // Tab moves to the fuel grid. The status line names its column by index, as that axis has
        // no breakpoints, and gives the row in units: 0x40 x 0.4 = 25.6.
        ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return has(s, "column 0, Throttle 0 %  40 = 25.6 %"); }))
            << tmux.capture();
    }
}

TEST(MapeditDefinition, ARefusedDefinitionNeverOpensTheScreen)
{
    ScratchDir dir;
    std::string bad = dir.file("bad.toml", "[fuel.rows]\nvalues = [1, 2, 3]\n");
    std::string map = dir.file("map.txt", constant_map_text());
    // No terminal at all: a definition checked later would fail on the terminal first.
    ProgramRun run = run_program("/usr/bin/setsid", {"-w", MAPEDIT_PATH, "--definition", bad, map});
    EXPECT_EQ(run.status, 22);
    EXPECT_EQ(run.err, bad + ":2: fuel.rows.values holds 3 values; the fuel table has 9 rows: Invalid argument\r\n");
    EXPECT_EQ(run.out, "");

    RunOptions through_variable;
    // The same file named by the environment instead of the option must be refused with the same
    // status.
    through_variable.env = {"MAPTOOLS_DEFINITION=" + bad};
    run = run_program("/usr/bin/setsid", {"-w", MAPEDIT_PATH, map}, through_variable);
    EXPECT_EQ(run.status, 22);

    // In a terminal too: the message, and the screen never switched.
    TmuxSession tmux("sh -c '" + std::string(MAPEDIT_PATH) + " -d " + bad + " " + map + "; echo status=$?; sleep 30'", 80, 24);
    ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return has(s, "status=22"); })) << tmux.capture();
    EXPECT_TRUE(has(tmux.capture(), "holds 3 values"));
    // tmux reports 1 while a program uses the alternate screen. The message could not be read on
    // the normal screen if the editor had switched and stayed there.
    EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
}
