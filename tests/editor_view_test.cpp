// The editor without a terminal: layout, heat colours, keys, the editor's
// answer to key sequences, and the graph pane's cells.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "editor_graph.h"
#include "editor_state.h"
#include "heat_colors.h"
#include "image_export.h"
#include "intel_hex.h"
#include "key_commands.h"
#include "screen_layout.h"
#include "screen_text.h"
#include "test_support.h"

namespace {

// A pane ending exactly at the limit still counts as inside, because left plus columns is the
// first column after the pane. In a window 80 columns wide, a pane at column 47 may be 33 columns
// wide but not 34.
bool inside(const PaneRect& pane, int columns, int rows)
{
    return pane.left >= 0 && pane.top >= 0 && pane.left + pane.columns <= columns && pane.top + pane.rows <= rows;
}

// Each pane covers its start up to, but not including, start plus size, so panes that only touch
// do not overlap: with one pane ending at column 47 and the next starting there, 47 < 47 is false.
// A pane of zero size lying strictly within another would still count as overlapping, so callers
// test the graph with empty() first.
bool overlap(const PaneRect& a, const PaneRect& b)
{
    return a.left < b.left + b.columns && b.left < a.left + a.columns && a.top < b.top + b.rows &&
           b.top < a.top + a.rows;
}

// Either size being zero is enough; the layout reports a missing graph pane this way.
bool empty(const PaneRect& pane)
{
    return pane.columns == 0 || pane.rows == 0;
}

// Sweeps window sizes instead of listing them, checking only properties that must hold at every
// size. The sweep starts below the smallest window that fits, so the first sizes are skipped.
TEST(ScreenLayout, PanesFitTheWindowAndNeverOverlap)
{
    for (int columns = 40; columns <= 260; columns += 7) {
        for (int rows = 10; rows <= 90; rows += 3) {
            SCOPED_TRACE(::testing::Message() << "screen_layout(" << columns << ", " << rows << ")");
            ScreenLayout layout = screen_layout(columns, rows);
            if (!layout.fits)
                continue;
            EXPECT_EQ(layout.status_row, rows - 1);
            // The status line takes the last row, so the panes have one row less than the window.
            // Passing this as the height to inside() also proves that no pane covers the status
            // line.
            int above_status = rows - 1;
            EXPECT_TRUE(inside(layout.timing, columns, above_status));
            EXPECT_TRUE(inside(layout.fuel, columns, above_status));
            EXPECT_FALSE(overlap(layout.timing, layout.fuel));
            // A window that fits shows both tables whole: the timing grid keeps its full width and
            // the fuel grid its full height, whatever is left for the graph.
            EXPECT_EQ(layout.timing.columns, grid_columns(TIMING_COLUMNS));
            EXPECT_EQ(layout.fuel.rows, grid_rows(FUEL_ROWS));
            // No graph pane is a valid result when the grids use up the window. Its position then
            // means nothing, so the remaining checks are skipped.
            if (empty(layout.graph))
                continue;
            EXPECT_TRUE(inside(layout.graph, columns, above_status));
            EXPECT_FALSE(overlap(layout.graph, layout.timing));
            EXPECT_FALSE(overlap(layout.graph, layout.fuel));
        }
    }
}

// Pins the choice between the two arrangements. At 200 by 24 the stacked grids would need 29 rows,
// so they stand side by side. At 200 by 30 they can be stacked, taking 47 columns instead of 78,
// and the pane beside them gains the difference.
TEST(ScreenLayout, GraphGoesWhereItIsLargest)
{
    struct Case {
        int columns, rows;
        bool fits;
        bool grids_side_by_side;
        const char* graph; // "below", "beside" or "none"
    };
    const Case cases[] = {
        {80, 24, true, true, "below"},
        {78, 17, true, true, "none"},   // the grids and the status line exactly
        {77, 24, false, false, "none"}, // too narrow side by side, too short stacked
        {78, 16, false, false, "none"},
        {200, 24, true, true, "beside"},
        {200, 30, true, false, "beside"}, // stacked grids leave the wider pane
        {110, 60, true, true, "below"},
        {60, 40, true, false, "below"}, // only stacked fits, with no room beside
        {120, 40, true, true, "below"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "screen_layout(" << c.columns << ", " << c.rows << ")");
        ScreenLayout layout = screen_layout(c.columns, c.rows);
        // When a window does not fit, nothing else in the row is compared, so the other expected
        // fields of such rows only fill the table. A mismatch here ends the whole test, not just
        // this case.
        ASSERT_EQ(layout.fits, c.fits);
        if (!c.fits)
            continue;
        // The arrangement is read from the grids' top rows: equal tops mean side by side,
        // different tops mean stacked.
        EXPECT_EQ(layout.fuel.top == layout.timing.top, c.grids_side_by_side);
        // A graph beside the grids starts at row 0, so any other top row means it lies below them.
        // The empty test has to come first, since an empty pane may have any position.
        std::string where = empty(layout.graph)                             ? "none"
                            : layout.graph.top > 0                          ? "below"
                                                                            : "beside";
        EXPECT_EQ(where, c.graph);
    }
}

// The limits are exact: each size listed fits, and taking away one column or one row makes it
// fail. This works only because the shrunken window is also too small for the other arrangement:
// 77 by 17 is too narrow for side by side, and far short of the 29 rows that stacking needs.
TEST(ScreenLayout, SmallestWindowsFitExactly)
{
    struct Case {
        GridArrangement arrangement;
        int columns, rows;
    };
    const Case cases[] = {
        {GridArrangement::SideBySide, 78, 17},
        {GridArrangement::Stacked, 47, 29},
    };
    for (const Case& c : cases) {
        WindowCells smallest = smallest_window(c.arrangement);
        EXPECT_EQ(smallest.columns, c.columns);
        EXPECT_EQ(smallest.rows, c.rows);
        EXPECT_TRUE(screen_layout(c.columns, c.rows).fits) << c.columns << " by " << c.rows;
        EXPECT_FALSE(screen_layout(c.columns - 1, c.rows).fits) << c.columns - 1 << " by " << c.rows;
        EXPECT_FALSE(screen_layout(c.columns, c.rows - 1).fits) << c.columns << " by " << c.rows - 1;
    }
}

// A braille cell holds 2 dots across and 4 down, and one pane row goes to the caption. A pane of
// 80 by 7 therefore gives 160 dots by 6 * 4 = 24. The aspect is a cell's height over its width: at
// 2.0 dots are square and 80 wide allows 60 high, while at 2.5 each dot is 1.25 times as tall as
// wide, so 60 / 1.25 = 48.
TEST(ScreenLayout, GraphFillsThePaneWidthAndStaysWithinFourToThree)
{
    struct Case {
        PaneRect pane;
        double aspect;
        int dots_wide, dots_high;
    };
    // The two huge panes are scaled down in both directions together. Their results come to 2308 *
    // 1731 = 3995148 and 6414 * 623 = 3995922 dots, both just under four million. Panes too small
    // for a readable picture give 0 by 0 instead of a tiny one.
    const Case cases[] = {
        {{0, 16, 80, 7}, 2.0, 160, 24},    // flat: every row below the caption
        {{0, 0, 40, 60}, 2.0, 80, 60},     // tall: 4:3 of the width
        {{0, 0, 40, 60}, 2.5, 80, 48},     // taller cells, fewer dot rows for the same height
        {{10, 3, 19, 30}, 2.0, 0, 0},      // too narrow
        {{0, 20, 100, 4}, 2.0, 0, 0},      // too flat
        {{0, 0, 4095, 2047}, 2.0, 2308, 1731}, // huge: the largest of the same shape within the bound
        {{0, 0, 4095, 200}, 2.0, 6414, 623},   // huge and flat: the bound keeps the flat shape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "graph_picture(" << c.pane.columns << " by " << c.pane.rows << ", "
                                          << c.aspect << ")");
        BraillePicture picture = graph_picture(c.pane, c.aspect);
        EXPECT_EQ(picture.dots_wide, c.dots_wide);
        EXPECT_EQ(picture.dots_high, c.dots_high);
    }
}

// The arguments are whether colour is available at all, the number of colours, and the value of
// NO_COLOR or null when it is unset. Many needs 256 colours: a terminal with 88 falls back to
// Eight, and one with 2 gets no heat colours.
TEST(HeatColors, DepthFollowsTheTerminalAndNoColor)
{
    EXPECT_EQ(color_depth(true, 256, nullptr), ColorDepth::Many);
    EXPECT_EQ(color_depth(true, 16777216, nullptr), ColorDepth::Many);
    EXPECT_EQ(color_depth(true, 8, nullptr), ColorDepth::Eight);
    EXPECT_EQ(color_depth(true, 88, nullptr), ColorDepth::Eight);
    EXPECT_EQ(color_depth(true, 2, nullptr), ColorDepth::None);
    EXPECT_EQ(color_depth(false, 256, nullptr), ColorDepth::None);
    EXPECT_EQ(color_depth(true, 256, "1"), ColorDepth::None);
    EXPECT_EQ(color_depth(true, 256, ""), ColorDepth::Many) << "an empty NO_COLOR does not count";
}

// Walks every byte value through both depths. The level may never fall as the value rises, must
// start at 0 and end at levels - 1, and must not skip a level on the way.
TEST(HeatColors, LevelsRiseWithTheValueAndCoverTheRamp)
{
    for (ColorDepth depth : {ColorDepth::Eight, ColorDepth::Many}) {
        int levels = heat_levels(depth);
        ASSERT_GE(levels, 5);
        EXPECT_EQ(heat_level(0, depth), 0);
        EXPECT_EQ(heat_level(0xFF, depth), levels - 1);
        // A negative value is clamped to the lowest level, so that it can never become a negative
        // index into the ramp.
        EXPECT_EQ(heat_level(-15, depth), 0);
        // Starting from 0 is right because heat_level(0) was just checked to be 0.
        int previous = 0;
        std::vector<bool> seen(static_cast<std::size_t>(levels));
        for (int v = 0; v <= 0xFF; ++v) {
            int level = heat_level(static_cast<std::int16_t>(v), depth);
            EXPECT_GE(level, previous) << v;
            previous = level;
            seen[static_cast<std::size_t>(level)] = true;
            HeatColor color = heat_color(level, depth);
            // Equal foreground and background would make the cell's digits invisible, so each
            // level needs two different colours.
            EXPECT_NE(color.background, color.foreground);
            // The background must be a colour number that the terminal has at this depth: 0 to 7
            // with eight colours, 0 to 255 with many.
            EXPECT_LT(color.background, depth == ColorDepth::Eight ? 8 : 256);
        }
        // A level that no value reaches would be a wasted step on the ramp, so every entry of seen
        // must have been set by the loop above.
        for (int level = 0; level < levels; ++level)
            EXPECT_TRUE(seen[static_cast<std::size_t>(level)]) << "level " << level;
    }
    EXPECT_EQ(heat_levels(ColorDepth::None), 0);
}

// A key is matched either by its Key value alone or, for Key::Character, by the character. Control
// characters arrive as characters too: Ctrl-R is 0x12. The letters a to f are taken by hexadecimal
// digits, which is why commands use other letters, such as o for adding an amount.
TEST(KeyCommands, KeysAndCharactersMapToCommands)
{
    struct Case {
        KeyPress press;
        Command command;
        int digit;
    };
    const Case cases[] = {
        {{Key::Up}, Command::MoveUp, 0},
        {{Key::Character, 'k'}, Command::MoveUp, 0},
        {{Key::Character, 'l'}, Command::MoveRight, 0},
        {{Key::ShiftLeft}, Command::ExtendLeft, 0},
        {{Key::Character, 'J'}, Command::ExtendDown, 0},
        {{Key::PageDown}, Command::LastRow, 0},
        {{Key::Home}, Command::FirstColumn, 0},
        {{Key::Tab}, Command::SwitchTable, 0},
        {{Key::Character, '\t'}, Command::SwitchTable, 0},

        // every hexadecimal digit, either case, is a digit and never a command
        {{Key::Character, '0'}, Command::HexDigit, 0},
        {{Key::Character, '9'}, Command::HexDigit, 9},
        {{Key::Character, 'a'}, Command::HexDigit, 10},
        {{Key::Character, 'F'}, Command::HexDigit, 15},
        {{Key::Character, 'e'}, Command::HexDigit, 14},

        {{Key::Character, '+'}, Command::StepUp, 0},
        {{Key::Character, '-'}, Command::StepDown, 0},
        {{Key::Character, 'v'}, Command::ToggleSelection, 0},
        {{Key::Escape}, Command::Cancel, 0},
        {{Key::Character, 'o'}, Command::AddAmount, 0},
        {{Key::Character, '='}, Command::SetValue, 0},
        {{Key::Character, '%'}, Command::ScalePercent, 0},
        {{Key::Character, 'i'}, Command::Interpolate, 0},
        {{Key::Character, 's'}, Command::Smooth, 0},
        {{Key::Character, 'u'}, Command::Undo, 0},
        {{Key::Character, 0x12}, Command::Redo, 0}, // Ctrl-R
        {{Key::Character, 'w'}, Command::Save, 0},
        {{Key::Character, 0x13}, Command::Save, 0}, // Ctrl-S
        {{Key::Character, 'q'}, Command::Quit, 0},
        {{Key::Character, 0x11}, Command::Quit, 0}, // Ctrl-Q
        {{Key::Character, 0x0C}, Command::Redraw, 0}, // Ctrl-L
        {{Key::Character, '?'}, Command::Help, 0},
        {{Key::Character, 'g'}, Command::ToggleOrientation, 0},
        {{Key::Character, 'n'}, Command::NextDifference, 0},
        {{Key::Character, 'y'}, Command::Copy, 0},
        {{Key::Character, 'p'}, Command::Paste, 0},
        {{Key::Character, '.'}, Command::Repeat, 0},
        {{Key::Character, ':'}, Command::GoToCell, 0},
        {{Key::Character, 'm'}, Command::ToggleMouse, 0},
        {{Key::Character, 'W'}, Command::WriteImage, 0},
        {{Key::Character, 'N'}, Command::PreviousDifference, 0},
        {{Key::Character, 'x'}, Command::ToggleUnits, 0},

        {{Key::Character, 't'}, Command::None, 0},
        {{Key::Character, 0x1B1}, Command::None, 0},
        {{Key::Other}, Command::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << int(c.press.key) << " character " << c.press.character);
        KeyCommand command = key_command(c.press);
        EXPECT_EQ(command.command, c.command);
        // The digit is compared only for HexDigit; the 0 in the other rows is never checked.
        if (c.command == Command::HexDigit) {
            EXPECT_EQ(command.digit, c.digit);
        }
    }
}

// Covers the two parsers behind the prompts. Both must take the whole text or refuse it: a blank,
// a second sign or a stray character gives an empty optional, not the part that could be read.
TEST(EditorState, AmountsAndPercentagesAsTyped)
{
    struct Case {
        const char* text;
        bool signed_allowed;
        std::optional<int> amount;
    };
    // Amounts are hexadecimal from -FF to FF, with an optional 0x after the sign. 100 is 256 and
    // so one too large. A minus is refused where signs are not allowed, as for a value to be set.
    // An empty pair of braces means that the text is refused.
    const Case cases[] = {
        {"0A", true, 10},   {"-0A", true, -10}, {"+5", true, 5},     {"ff", false, 255},
        {"0x10", false, 16}, {"-FF", true, -255}, {"-5", false, {}},  {"100", true, {}},
        {"", true, {}},     {"-", true, {}},    {"G1", true, {}},    {"0x", true, {}},
        {"-0x1f", true, -31}, {"0X3C", false, 60}, {" 5", true, {}},   {"5 ", true, {}},
        {"+-5", true, {}},  {"- 5", true, {}},  {"0x-1", true, {}},  {"3CD", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "parse_hex_amount(\"" << c.text << "\", " << c.signed_allowed << ")");
        EXPECT_EQ(parse_hex_amount(c.text, c.signed_allowed), c.amount);
    }
    struct PercentCase {
        const char* text;
        std::optional<double> percent;
    };
    // The limits of 0 to 1000 apply to the resulting percentage, not to the number typed: +901
    // would be 1001 and is refused, while -100 gives exactly 0 and is accepted. Words and
    // exponents such as nan and 1e2, which strtod would take, are refused as well. The accepted
    // values are exact in binary, so they can be compared with ==.
    const PercentCase percents[] = {
        {"105", 105.0}, {"97.5", 97.5}, {"0", 0.0},     {".5", 0.5},     {"1000", 1000.0},
        // a sign makes it a change: five per cent more or less
        {"+5", 105.0},  {"-5", 95.0},   {"+2.5", 102.5}, {"-100", 0.0},  {"+0", 100.0},
        {"1001", {}},   {"-101", {}},   {"+901", {}},    {"10%", {}},    {"nan", {}},
        {"1e2", {}},    {"", {}},       {"+", {}},       {".", {}},      {"1.2.3", {}},
        {"+-5", {}},
    };
    for (const PercentCase& c : percents) {
        SCOPED_TRACE(::testing::Message() << "parse_percent(\"" << c.text << "\")");
        EXPECT_EQ(parse_percent(c.text), c.percent);
    }
}

// Keys as a string: characters stand for themselves; <...> names a key.
void press(EditorState& state, const std::string& keys, EditorAction* last = nullptr)
{
    // Only the names in this table are special. Any other text in angle brackets is typed
    // character by character, so a new key has to be added here before a test can use it.
    static const std::pair<const char*, Key> names[] = {
        {"<up>", Key::Up},       {"<down>", Key::Down},   {"<left>", Key::Left},     {"<right>", Key::Right},
        {"<S-down>", Key::ShiftDown}, {"<S-right>", Key::ShiftRight}, {"<tab>", Key::Tab}, {"<esc>", Key::Escape},
        {"<enter>", Key::Enter}, {"<bs>", Key::Backspace}, {"<end>", Key::End},    {"<pgdn>", Key::PageDown},
        {"<S-up>", Key::ShiftUp}, {"<home>", Key::Home},
    };
    // The step is made at the end of the body, because a named key uses up several characters of
    // the string.
    for (std::size_t i = 0; i < keys.size();) {
        // The cast keeps bytes above 7F positive; where char is signed they would otherwise become
        // negative characters.
        KeyPress key {Key::Character, static_cast<unsigned char>(keys[i])};
        std::size_t length = 1;
        for (const auto& [name, named] : names) {
            // No name is the beginning of another, since each ends with its only closing bracket,
            // so at most one entry matches and the search need not stop early.
            if (keys.compare(i, std::strlen(name), name) == 0) {
                key = {named};
                length = std::strlen(name);
            }
        }
        EditorAction action = handle_key(state, key);
        // The caller sees only the action of the last key. In "qw" the q yields None because it
        // opens the question, and the w that answers it overwrites that.
        if (last)
            *last = action;
        i += length;
    }
}

// Each test gets a new fixture, and so its own directory, map file and editor state. The map's
// values follow from the cell: timing is 10 + r + c, and fuel is 40 + 8 * r + c, all hexadecimal
// apart from the indices, so fuel row 1 column 2 holds 4A. The expected numbers in the tests rest
// on this.
class EditorKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.file("map.txt", map_text());
        // A fatal failure in SetUp keeps the test body from running, so no test works on a session
        // that failed to open.
        ASSERT_FALSE(state_.session.open(path_).failed());
    }

    std::uint8_t timing(int r, int c) const { return state_.session.byte({MapTable::Timing, r, c}); }
    std::uint8_t fuel(int r, int c) const { return state_.session.byte({MapTable::Fuel, r, c}); }

    // The directory is declared before the state and is therefore destroyed after it, so the map
    // file outlasts the session that opened it.
    ScratchDir dir_;
    std::string path_;
    EditorState state_;
};

TEST_F(EditorKeys, TwoDigitsSetTheCellAndMovesStayInTheTable)
{
    // The cursor starts at timing (0, 0), so two rights and a down lead to (1, 2).
    press(state_, "<right><right><down>3f");
    EXPECT_EQ(timing(1, 2), 0x3F);
    EXPECT_TRUE(state_.session.unsaved());
    // Four lefts from column 2 stop at column 0 instead of running on into another row. The 1 that
    // follows waits for its second digit.
    press(state_, "<left><left><left><left>1");
    EXPECT_EQ(state_.cursor, (Cell {MapTable::Timing, 1, 0}));
    EXPECT_EQ(timing(1, 0), 0x11) << "one digit changes nothing yet";
    // Escape drops the waiting 1, so A is a first digit again. End then drops that one with a
    // message, but still moves the cursor to column 14, as the position after Page Down shows.
    press(state_, "<esc>A<end>");
    EXPECT_EQ(state_.message, "Digit A not set: a cell takes two digits, such as 0A") << "never lost unseen";
    press(state_, "<pgdn>");
    EXPECT_EQ(state_.cursor, (Cell {MapTable::Timing, 13, 14}));
    EXPECT_EQ(timing(1, 0), 0x11) << "a key between the digits drops the first";
    EXPECT_EQ(state_.message, "");
    press(state_, "<tab><down>c7");
    EXPECT_EQ(fuel(1, 0), 0xC7);
    press(state_, "<tab>");
    EXPECT_EQ(state_.cursor, (Cell {MapTable::Timing, 13, 14})) << "Tab returns where the table was left";
}

TEST_F(EditorKeys, SelectionOperationsUndoAndRedo)
{
    // A 2 by 3 rectangle from (1, 1) to (2, 3), made with v and with Shift.
    press(state_, "<down><right>v<down><right><right>o-0A<enter>");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            // One row and column more than the selection on every side are checked, so a change
            // spilling over its edge would show. 0A is 10, and the smallest cell goes from 12 to
            // 08, so nothing clamps here.
            bool in = r >= 1 && r <= 2 && c >= 1 && c <= 3;
            EXPECT_EQ(timing(r, c), 0x10 + r + c - (in ? 10 : 0)) << r << ", " << c;
        }
    // The snapshot lets the undo and redo further down be compared over both tables at once, not
    // just in the cells touched.
    MapBytes after_add = state_.session.bytes();
    // Escape ends the timing selection first. The Shift keys then start a new one at fuel (0, 0)
    // and widen it to 2 by 2. The last key, +, finds every cell at FF already.
    press(state_, "<esc><tab><S-down><S-right>=ff<enter>+");
    EXPECT_EQ(fuel(0, 0), 0xFF) << "a step clamps at FF";
    EXPECT_EQ(fuel(1, 1), 0xFF);
    EXPECT_EQ(fuel(0, 2), 0x42);
    press(state_, "u");
    EXPECT_EQ(state_.session.bytes(), after_add) << "the step that clamped changed nothing, so it is no step";
    // The second undo takes back the amount added at the start. The map is then as it was opened,
    // and the session no longer counts as unsaved.
    press(state_, "u");
    EXPECT_EQ(timing(1, 1), 0x12);
    EXPECT_FALSE(state_.session.unsaved());
    press(state_, "u");
    EXPECT_EQ(state_.message, "Nothing to undo");
    // Ctrl-R has no name in press(), so the character itself is appended to the string.
    press(state_, "<tab>" + std::string(1, 0x12));
    EXPECT_EQ(state_.session.bytes(), after_add);
    EXPECT_EQ(state_.cursor.table, MapTable::Timing) << "redo shows where it changed";
}

// Interpolation needs cells between two ends, so without a selection it explains itself and
// changes nothing. The other operations fall back to the cell under the cursor.
TEST_F(EditorKeys, InterpolateNeedsASelectionTheOthersTakeTheCursorCell)
{
    press(state_, "<tab>i");
    EXPECT_FALSE(state_.session.unsaved()) << "interpolating one cell does nothing";
    EXPECT_NE(state_.message.find("Select"), std::string::npos);
    // 40 is 64, and 200 % of it is 128, or 80.
    press(state_, "%200<enter>");
    EXPECT_EQ(fuel(0, 0), 0x80);
    // Within a prompt x is text and not the units command. The refused answer closes the prompt,
    // which is why the v of the next sequence is a command again.
    press(state_, "%x<enter>");
    EXPECT_NE(state_.message.find("Not a percentage"), std::string::npos);
    EXPECT_EQ(fuel(0, 0), 0x80);
    // The ends of the row stay as they are, 80 and 44. Column 2 lies in the middle: (128 + 68) / 2
    // = 98, or 62.
    press(state_, "v<right><right><right><right>i");
    EXPECT_EQ(fuel(0, 2), 0x62) << "halfway between 80 and 44";
    // Backspace removes the x and leaves +1. The selection is still there after the interpolation,
    // so its last cell goes from 44 to 45.
    press(state_, "o+1x<bs><enter>");
    EXPECT_EQ(fuel(0, 4), 0x45);
}

TEST_F(EditorKeys, QuitAsksOnlyWithUnsavedChangesAndSaveWritesTheFile)
{
    EditorAction action = EditorAction::None;
    press(state_, "q", &action);
    EXPECT_EQ(action, EditorAction::Quit);

    // The change makes the session unsaved, so the same q that quit at once above now opens the
    // question.
    press(state_, "7e", &action);
    press(state_, "q", &action);
    EXPECT_EQ(action, EditorAction::None);
    EXPECT_EQ(state_.prompt, Prompt::ConfirmQuit);
    EXPECT_NE(status_line(state_).find("Quit without saving?"), std::string::npos);
    // Outside the prompt n is the command for the next difference. Here it only answers the
    // question, and the editor carries on.
    press(state_, "n", &action);
    EXPECT_EQ(action, EditorAction::None);
    EXPECT_EQ(timing(0, 0), 0x7E) << "the answer is no key of its own";
    // handle_key only reports Quit and leaves the state usable, so the test can go on with the
    // same unsaved session and try the w answer next.
    press(state_, "qy", &action);
    EXPECT_EQ(action, EditorAction::Quit);

    press(state_, "qw", &action);
    EXPECT_EQ(action, EditorAction::Quit);
    std::string expected = map_text();
    // The first timing value's two digits stand at offset 8 of the map's text. Comparing the whole
    // file shows that saving changed those two characters and nothing else.
    expected.replace(8, 2, "7E");
    EXPECT_EQ(read_file(path_), expected);
}

TEST_F(EditorKeys, FailedSaveSaysWhyAndKeepsTheChanges)
{
    press(state_, "5a");
    // A directory put in the file's place makes the save fail.
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    EditorAction action = EditorAction::None;
    press(state_, "qw", &action);
    // Saving and quitting in one answer must stop after the failed save, or the changes would be
    // lost.
    EXPECT_EQ(action, EditorAction::None) << "a save that failed does not quit";
    EXPECT_NE(state_.message.find("regular file"), std::string::npos) << state_.message;
    EXPECT_TRUE(state_.session.unsaved());
    EXPECT_EQ(timing(0, 0), 0x5A);
}

// S asks for a path and saves there, never over a file; the editor edits
// the new file from then on, and Up brings back the path typed.
TEST_F(EditorKeys, SaveAsWritesANewFileAndEditsIt)
{
    press(state_, "5aS");
    EXPECT_NE(status_line(state_).find("Save as"), std::string::npos) << status_line(state_);
    std::string other = dir_.path() + "/other name.txt";
    // The path goes to handle_key directly, one character at a time, so that nothing in it can be
    // taken for one of press()'s key names.
    for (char c : other)
        handle_key(state_, {Key::Character, static_cast<unsigned char>(c)});
    press(state_, "<enter>");
    EXPECT_EQ(state_.message, "Saved as " + other);
    EXPECT_EQ(state_.session.path(), other);
    EXPECT_FALSE(state_.session.unsaved());
    EXPECT_EQ(read_file(path_), map_text()) << "the first file is left as it was";
    // The new file is loaded again through the document loader, which proves that it is a readable
    // map as well as that it holds the change.
    MapDocument written;
    ASSERT_FALSE(load_map_document(other, written).failed());
    EXPECT_EQ(written.tables.value({MapTable::Timing, 0, 0}), 0x5A);

    // The new change gives the save something to write, and Up recalls the path typed before. That
    // file exists by now, so Save as refuses it, even though it is the one being edited.
    press(state_, "6bS<up><enter>");
    EXPECT_EQ(state_.message, "Could not save as " + other + ": File exists");
    EXPECT_TRUE(state_.session.unsaved());
    // Escape leaves the prompt without saving. A plain save may then overwrite the file, because
    // it is the session's own.
    press(state_, "S<esc>w");
    EXPECT_EQ(state_.message, "Saved " + other);
}

// From the timing table's cell (0, 0), 10, and the fuel table's (0, 0), 40.
TEST_F(EditorKeys, OperationsActOnTheCursorCellAndSayWhatClamped)
{
    // The neighbour at (0, 1) shows whether an operation reached beyond its selection. Only the
    // two cases starting with v should change it.
    struct Case {
        const char* keys;
        int timing_00;
        int timing_01; // beside it, never in the one-cell selection
        const char* message;
    };
    // Changed and clamped are counted separately. Adding F0 to 10 would give 100, so the cell
    // becomes FF and counts as both. Adding -11 to 10 and 11 gives -1 and 0: two cells change, but
    // only the first is clamped. Percentages round to the nearest whole value: 105 % of 16 is 16.8
    // and gives 17.
    const Case cases[] = {
        {"%105<enter>", 0x11, 0x11, "Scaled to 105 %: 1 cell changed"},
        {"%+50<enter>", 0x18, 0x11, "Changed by +50 %: 1 cell changed"},
        {"%-50<enter>", 0x08, 0x11, "Changed by -50 %: 1 cell changed"},
        {"%+2.5<enter>", 0x10, 0x11, "Changed by +2.5 %: nothing changed"}, // 16.4 rounds to 16
        {"%+3.2<enter>", 0x11, 0x11, "Changed by +3.2 %: 1 cell changed"},  // 16.51, halves up
        {"%1000<enter>", 0xA0, 0x11, "Scaled to 1000 %: 1 cell changed"},
        {"%+5%<enter>", 0x10, 0x11, "Not a percentage (105 scales to 105 %, +5 or -5 changes by 5 %): +5%"},
        {"o+F0<enter>", 0xFF, 0x11, "Added +F0: 1 cell changed, 1 cell clamped at FF"},
        {"ff+", 0xFF, 0x11, "Added 1: nothing changed, 1 cell clamped at FF"},
        {"v<right>o-11<enter>", 0x00, 0x00, "Added -11: 2 cells changed, 1 cell clamped at 00"},
        {"v<right>=ff<enter>o+1<enter>", 0xFF, 0xFF, "Added +1: nothing changed, 2 cells clamped at FF"},
        {"s", 0x11, 0x11, "Smoothed: 1 cell changed"}, // (10 + 11 + 11 + 12) / 4
        {"w", 0x10, 0x11, "Nothing to save: no changes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case opens the file anew, so the cases don't depend on one another or on the
        // fixture's own state.
        EditorState state;
        ASSERT_FALSE(state.session.open(path_).failed());
        press(state, c.keys);
        EXPECT_EQ(state.session.byte({MapTable::Timing, 0, 0}), c.timing_00);
        EXPECT_EQ(state.session.byte({MapTable::Timing, 0, 1}), c.timing_01);
        EXPECT_EQ(state.message, c.message);
    }
    EXPECT_EQ(read_file(path_), map_text()) << "nothing to save writes nothing";
}

// Keys, then the timing table's first three rows and columns (10 + r + c at
// start), the selection and the message.
TEST_F(EditorKeys, CopyPasteRepeatUndoAndTheirSelection)
{
    struct Case {
        const char* name;
        const char* keys;
        std::vector<int> cells; // rows 0 to 2, columns 0 to 2
        const char* selection;  // "r,c-r,c", or "" for none
        const char* message;
    };
    // In the first case v, right and down leave the cursor at (1, 1), so the next right puts the
    // paste at (1, 2), and only its left column falls into the nine cells shown. With answers +1
    // and +2, two Ups and a Down end at +2 again, so the cell becomes 10 + 1 + 2 + 2 = 15. In the
    // case of 103 %, two Backspaces leave the 1 of 105, and 16.48 rounds back to 16.
    const Case cases[] = {
        {"copy a block and paste it to the right", "v<right><down>y<esc><right>p",
         {0x10, 0x11, 0x12, 0x11, 0x12, 0x10, 0x12, 0x13, 0x11}, "", "Pasted 2 by 2: 4 cells changed"},
        {"a paste at the edge is clipped", "v<right><down>y<esc><end><pgdn>p", {0x10, 0x11, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14},
         "", "Pasted 1 by 1: 1 cell changed, 3 values beyond the table's edge left out"},
        {"a paste is one undo step, and the undo selects it", "ffy<right><down>p<home>u",
         {0xFF, 0x11, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14}, "", "Undone: 1 cell"},
        {"paste without a copy", "p", {0x10, 0x11, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14}, "",
         "Nothing copied yet (y copies)"},
        {". repeats an amount on the new selection", "o+10<enter><down>v<right>.",
         {0x20, 0x11, 0x12, 0x21, 0x22, 0x13, 0x12, 0x13, 0x14}, "1,0-1,1", "Added +10: 2 cells changed"},
        {". repeats a percentage", "%+50<enter><right>.", {0x18, 0x1A, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14}, "",
         "Changed by +50 %: 1 cell changed"},
        {". repeats two typed digits", "7f<down>.", {0x7F, 0x11, 0x12, 0x7F, 0x12, 0x13, 0x12, 0x13, 0x14}, "",
         "Set to 7F: 1 cell changed"},
        {"nothing to repeat", ".", {0x10, 0x11, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14}, "", "Nothing to repeat yet"},
        {"undo gives the selection back", "v<right><right><down>=00<enter><esc><pgdn>u",
         {0x10, 0x11, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14}, "0,0-1,2", "Undone: 6 cells"},
        {"redo too", "v<down>=00<enter><esc>u<right>" "\x12", {0x00, 0x11, 0x12, 0x00, 0x12, 0x13, 0x12, 0x13, 0x14},
         "0,0-1,0", "Redone: 2 cells"},
        {"try 103 instead of 105: u, %, Up, edit, Enter", "%105<enter>u%<up><bs><bs>03<enter>",
         {0x10, 0x11, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14}, "", "Scaled to 103 %: nothing changed"},
        {"Up goes back through the answers, Down forward to an empty line", "o+1<enter>o+2<enter>o<up><up><down><enter>",
         {0x15, 0x11, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14}, "", "Added +2: 1 cell changed"},
        {"Down past the newest answer is empty", "o+1<enter>o<up><down><enter>",
         {0x11, 0x11, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14}, "", "Not an amount from -FF to +FF: "},
        {"each prompt keeps its own answers", "=20<enter>o<up><enter>",
         {0x20, 0x11, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14}, "", "Not an amount from -FF to +FF: "},
        {"go to a row and column", ":2 1<enter>00", {0x10, 0x11, 0x12, 0x11, 0x12, 0x13, 0x12, 0x00, 0x14}, "", ""},
        {"go to an address", ":0x0C1B<enter>00", {0x10, 0x00, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14}, "", ""},
        {"go to nowhere", ":14 0<enter>", {0x10, 0x11, 0x12, 0x11, 0x12, 0x13, 0x12, 0x13, 0x14}, "",
         "Not a cell: row and column (5 6) or an address (0x0C4A): 14 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorState state;
        ASSERT_FALSE(state.session.open(path_).failed());
        press(state, c.keys);
        // Only the top left corner is compared, row by row in the order of the expected list. What
        // a paste does further out shows in the counts of its message.
        std::vector<int> cells;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                cells.push_back(state.session.byte({MapTable::Timing, r, col}));
        EXPECT_EQ(cells, c.cells);
        std::string selection;
        // The string stays empty when nothing is selected, so one comparison covers both whether
        // there is a selection and where it is.
        if (state.selecting) {
            Selection s = active_selection(state);
            selection = std::to_string(s.first_row) + "," + std::to_string(s.first_column) + "-" +
                        std::to_string(s.last_row) + "," + std::to_string(s.last_column);
        }
        EXPECT_EQ(selection, c.selection);
        EXPECT_EQ(state.message, c.message);
    }
}

TEST_F(EditorKeys, AGoToReachesEitherTable)
{
    // A row and column refer to the table passed in, while an address picks the table itself: from
    // timing, 0x0EB9 still leads to fuel (0, 1). Addresses run along the rows, so 0x0F08, 80 bytes
    // after the fuel table's start at 0x0EB8, is its last cell (8, 8).
    EXPECT_EQ(parse_cell("3 4", MapTable::Fuel), (Cell {MapTable::Fuel, 3, 4}));
    EXPECT_EQ(parse_cell(" 13,14 ", MapTable::Timing), (Cell {MapTable::Timing, 13, 14}));
    EXPECT_EQ(parse_cell("0x0EB9", MapTable::Timing), (Cell {MapTable::Fuel, 0, 1}));
    EXPECT_EQ(parse_cell("0x0F08", MapTable::Timing), (Cell {MapTable::Fuel, 8, 8}));
    // The two addresses lie just outside the tables, one after the fuel table's last cell and one
    // before the timing table's first. Row 9 and column 9 are each one past the end of the fuel
    // table.
    for (const char* text : {"9 0", "0 9", "1", "1 2 3", "0x0F09", "0x0C19", "a b", "", "0x"}) {
        EXPECT_EQ(parse_cell(text, MapTable::Fuel), std::nullopt) << text;
    }
    press(state_, ":0x0EC3<enter>");
    EXPECT_EQ(state_.cursor, (Cell {MapTable::Fuel, 1, 2}));
    press(state_, "<tab>");
    EXPECT_EQ(state_.cursor, (Cell {MapTable::Timing, 0, 0})) << "Tab goes back where the timing table was left";
    // Only an extension in the last part of the path is replaced, so the dot in a directory's name
    // is left alone. A dot that starts the file name is no extension, and .hex is added after the
    // name.
    EXPECT_EQ(default_image_name("/a.b/map.txt"), "/a.b/map.hex");
    EXPECT_EQ(default_image_name("/a.b/map"), "/a.b/map.hex");
    EXPECT_EQ(default_image_name(".map"), ".map.hex");
}

TEST_F(EditorKeys, APasteFillsFromTheCursorAndNeverRunsKeys)
{
    press(state_, "<tab><down><right>");
    handle_paste(state_, "01 02 03\r\nq 05");
    EXPECT_EQ(state_.message,
              "Paste refused: \"q\" on line 2 is no hexadecimal value from 00 to FF; nothing changed");
    EXPECT_FALSE(state_.session.unsaved()) << "nothing of a refused paste";
    // Blanks and tabs both separate values, and either kind of line end starts a new row, the last
    // one adding no empty row. The size named is that of the widest row, so 2 by 3 goes with only
    // 5 cells.
    handle_paste(state_, "01 02 03\r\n04\t05\n");
    EXPECT_EQ(state_.message, "Pasted 2 by 3: 5 cells changed");
    EXPECT_EQ(fuel(1, 1), 0x01);
    EXPECT_EQ(fuel(1, 3), 0x03);
    EXPECT_EQ(fuel(2, 2), 0x05);
    EXPECT_EQ(fuel(2, 3), 0x53) << "a short row leaves the rest";
    press(state_, "u");
    EXPECT_FALSE(state_.session.unsaved()) << "one undo step";
    // A paste during a prompt is neither added to the answer nor written to the table, and the
    // prompt stays open.
    press(state_, "o");
    handle_paste(state_, "10");
    EXPECT_EQ(state_.message, "Paste ignored: finish the prompt first");
    EXPECT_EQ(state_.prompt, Prompt::AddAmount);
}

TEST_F(EditorKeys, MouseClicksMoveDragsSelectTheWheelTurnsTheGraph)
{
    ScreenLayout layout = screen_layout(100, 40);
    ASSERT_TRUE(layout.fits);
    // The screen position of the fuel table's first value, past the row labels and the header.
    // Each value takes three columns, a mark and two digits, so column c starts at fuel_x + 3 * c.
    int fuel_x = layout.fuel.left + GRID_LABEL_COLUMNS, fuel_y = layout.fuel.top + GRID_HEADER_ROWS;
    struct Step {
        MouseKind kind;
        int column, row;
        Cell cursor;
        const char* selection;
    };
    // The steps share one state and depend on their order. A press starts a drag in its table, and
    // the drag keeps to that table until the release. The later drag is ignored because no press
    // came before it, and a press outside the values leaves the selection alone, while one on a
    // value clears it.
    const Step steps[] = {
        {MouseKind::Press, GRID_LABEL_COLUMNS + 3 * 4 + 1, GRID_HEADER_ROWS + 2, {MapTable::Timing, 2, 4}, ""},
        {MouseKind::Release, GRID_LABEL_COLUMNS + 3 * 4 + 1, GRID_HEADER_ROWS + 2, {MapTable::Timing, 2, 4}, ""},
        // the difference mark's column belongs to the value after it
        {MouseKind::Press, fuel_x + 3 * 2, fuel_y + 1, {MapTable::Fuel, 1, 2}, ""},
        {MouseKind::Drag, fuel_x + 3 * 4 + 2, fuel_y + 3, {MapTable::Fuel, 3, 4}, "1,2-3,4"},
        {MouseKind::Drag, 1, GRID_HEADER_ROWS, {MapTable::Fuel, 3, 4}, "1,2-3,4"}, // off the table: stays
        {MouseKind::Release, 0, 0, {MapTable::Fuel, 3, 4}, "1,2-3,4"},
        {MouseKind::Drag, fuel_x, fuel_y, {MapTable::Fuel, 3, 4}, "1,2-3,4"}, // no button down
        {MouseKind::Press, 0, 0, {MapTable::Fuel, 3, 4}, "1,2-3,4"},           // the row labels: nothing
        {MouseKind::Press, fuel_x + 1, fuel_y, {MapTable::Fuel, 0, 0}, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "mouse " << int(step.kind) << " at " << step.column << ", " << step.row);
        handle_mouse(state_, {step.kind, step.column, step.row}, layout);
        EXPECT_EQ(state_.cursor, step.cursor);
        std::string selection;
        if (state_.selecting) {
            Selection s = active_selection(state_);
            selection = std::to_string(s.first_row) + "," + std::to_string(s.first_column) + "-" +
                        std::to_string(s.last_row) + "," + std::to_string(s.last_column);
        }
        EXPECT_EQ(selection, step.selection);
    }
    // The position decides what the wheel does, so the pointer is put inside the graph pane, one
    // cell from its corner. The second turn is over the timing grid and must leave the orientation
    // as it is.
    handle_mouse(state_, {MouseKind::WheelDown, layout.graph.left + 1, layout.graph.top + 1}, layout);
    EXPECT_EQ(state_.orientation, CurveOrientation::PerRow);
    handle_mouse(state_, {MouseKind::WheelDown, 1, 1}, layout);
    EXPECT_EQ(state_.orientation, CurveOrientation::PerRow) << "the wheel elsewhere does nothing";
}

// Timing (0, 0) holds 10; the reference gives it each value below.
TEST_F(EditorKeys, CellsShowValuesTheReferenceOrTheDifference)
{
    struct Case {
        int reference;
        const char* values;
        const char* reference_view;
        const char* difference;
        const char* percent;
    };
    // Every text is three characters wide to keep the grid aligned. The percentage is relative to
    // the reference: 10 against 0F is 1 / 15, or 6.7, shown as +7. Changes of 100 % or more don't
    // fit in two digits and show as +++, and so does a reference of 0, which has no percentage.
    const Case cases[] = {
        {0x10, " 10", " 10", "  0", "  0"},
        {0x20, "*10", "*20", "-10", "-50"},
        {0x0F, "*10", "*0F", "+01", " +7"},
        {0x00, "*10", "*00", "+10", "+++"},
        {0x08, "*10", "*08", "+08", "+++"}, // +100 %
        {0xFF, "*10", "*FF", "-EF", "-94"},
        {0x11, "*10", "*11", "-01", " -6"}, // -5.9 rounds away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "reference " << c.reference);
        ReferenceMap reference;
        // Only the timing table is marked as present. The fuel table therefore shows its plain
        // values in every view.
        reference.timing = true;
        reference.bytes = state_.session.bytes();
        reference.bytes.set({MapTable::Timing, 0, 0}, static_cast<std::uint8_t>(c.reference));
        state_.reference = reference;
        const char* expected[] = {c.values, c.reference_view, c.difference, c.percent};
        for (int view = 0; view < 4; ++view) {
            // The number is turned into the view directly, so the order of the expected texts has
            // to follow the order of CellView.
            state_.view = CellView(view);
            EXPECT_EQ(cell_text(state_, {MapTable::Timing, 0, 0}), expected[view]) << view_name(state_.view);
            EXPECT_EQ(cell_text(state_, {MapTable::Fuel, 0, 0}), " 40") << "a table the reference lacks shows values";
        }
    }
    state_.view = CellView::Values;
    press(state_, "rrrr");
    EXPECT_EQ(state_.view, CellView::Values) << "r cycles through the four";
    state_.reference.reset();
    // Without a reference the other views would have nothing to show, so r stays on the values and
    // says why.
    press(state_, "r");
    EXPECT_EQ(state_.view, CellView::Values);
    EXPECT_EQ(state_.message, "No reference map to compare with (mapedit MAP REFERENCE)");
}

// This form of heat_level takes the lowest and highest value of the range, so a table using only
// part of the byte range still gets all the colours.
TEST(HeatColors, ATablesOwnRangeSpansTheRamp)
{
    for (ColorDepth depth : {ColorDepth::Eight, ColorDepth::Many}) {
        SCOPED_TRACE(int(depth));
        int levels = heat_levels(depth);
        EXPECT_EQ(heat_level(0x30, 0x30, 0x50, depth), 0);
        EXPECT_EQ(heat_level(0x50, 0x30, 0x50, depth), levels - 1);
        // The middle of the range falls on half of levels - 1, rounded up when that is not whole:
        // with 6 levels, 2.5 becomes 3.
        EXPECT_EQ(heat_level(0x40, 0x30, 0x50, depth), (levels - 1 + 1) / 2);
        EXPECT_EQ(heat_level(0x20, 0x30, 0x50, depth), 0) << "below the range";
        // Lowest and highest are equal here, so there is no range to divide by, and level 0 is the
        // answer.
        EXPECT_EQ(heat_level(0x30, 0x30, 0x30, depth), 0) << "a flat table";
    }
    // On a fuel table spanning 30 to F0 every change of 8 changes the shade.
    for (int v = 0x30; v + 8 <= 0xF0; ++v) {
        // From 30 to F0 there are 24 steps of 8, and each must raise the level, so the ramp needs
        // at least 25 levels at this depth.
        EXPECT_LT(heat_level(v, 0x30, 0xF0, ColorDepth::Many), heat_level(v + 8, 0x30, 0xF0, ColorDepth::Many)) << v;
    }
    // The bytes start as zero, which gives the low end of 0. Each table has its own range: the 7A
    // in fuel does not raise the top of timing.
    MapBytes bytes;
    bytes.set({MapTable::Fuel, 3, 4}, 0x7A);
    bytes.set({MapTable::Timing, 1, 1}, 0x05);
    EXPECT_EQ(table_range(bytes, MapTable::Fuel).low, 0);
    EXPECT_EQ(table_range(bytes, MapTable::Fuel).high, 0x7A);
    EXPECT_EQ(table_range(bytes, MapTable::Timing).high, 0x05);
}

TEST_F(EditorKeys, GridTitlesNameTheFilesSafely)
{
    state_.reference = ReferenceMap {};
    // The name holds an escape character, which a terminal would obey if it were printed as it is.
    // The title shows a question mark in its place.
    state_.reference->path = "stock\x1b[2J.hex";
    struct Case {
        MapTable table;
        int width;
        std::string shown;
    };
    // A name that is too long loses its beginning, because the end tells files apart. At width 12,
    // "vs " and the dots take six columns, which leaves six for "2J.hex". At width 6 nothing
    // useful would remain, so the title is empty.
    const Case cases[] = {
        {MapTable::Timing, 200, path_},
        {MapTable::Timing, 10, "..." + path_.substr(path_.size() - 7)},
        {MapTable::Fuel, 40, "vs stock?[2J.hex"},
        {MapTable::Fuel, 12, "vs ...2J.hex"},
        {MapTable::Fuel, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width);
        EXPECT_EQ(grid_file_name(state_, c.table, c.width), c.shown);
    }
    state_.reference.reset();
    EXPECT_EQ(grid_file_name(state_, MapTable::Fuel, 40), "") << "no reference, nothing beside the fuel table";
}

TEST(ScreenText, WrapsAtBlanksAndCutsOnlyLongWords)
{
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    // Runs of blanks shrink to one, and those at either end vanish. A word longer than the line is
    // cut, and its rest shares a line with the next word: "ij k". A width of 0 gives no lines
    // instead of looping for ever.
    const Case cases[] = {
        {"needs 78 by 17. q quits.", 80, {"needs 78 by 17. q quits."}},
        {"needs 78 by 17. q quits.", 10, {"needs 78", "by 17. q", "quits."}},
        {"needs 78 by 17.", 8, {"needs 78", "by 17."}},
        {"abcdefghij k", 4, {"abcd", "efgh", "ij k"}},
        {"  spaced   out  ", 6, {"spaced", "out"}},
        {"", 10, {}},
        {"text", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wrap_words(\"" << c.text << "\", " << c.width << ")");
        EXPECT_EQ(wrap_words(c.text, c.width), c.lines);
    }
}

TEST(ScreenText, NamesShowNoControlsAndReorderNothing)
{
    struct Case {
        const char* name;
        const char* shown;
    };
    // Each character that may not be shown becomes a single question mark, however many bytes it
    // has: E2 80 AE gives one, not three. The literal is split before "1m" because a hexadecimal
    // escape would take in the 1 as another digit.
    const Case cases[] = {
        {"map.txt", "map.txt"},
        {"\x1b[2Jmap", "?[2Jmap"},
        {"\xC2\x9B" "1m", "?1m"},
        {"gpj\xE2\x80\xAE.txt", "gpj?.txt"},
        {"\xE2\x81\xA7x\xE2\x81\xA9", "?x?"},
        {"\xEF\xBF\xBE", "?"},
        {"Kennfeld \xC3\xA4.txt", "Kennfeld \xC3\xA4.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown_name(c.name), c.shown) << c.name;
}

TEST_F(EditorKeys, StatusLineNamesTheCell)
{
    // Tab goes to fuel (0, 0), so the cursor ends at (1, 2). Its address is 0x0EB8 + 1 * 9 + 2 =
    // 0x0EC3.
    press(state_, "<tab><down><right><right>");
    std::string line = status_line(state_);
    EXPECT_NE(line.find("Fuel row 1 col 2"), std::string::npos) << line;
    EXPECT_NE(line.find("0x0EC3"), std::string::npos) << line;
    EXPECT_NE(line.find("4A = 74"), std::string::npos) << line;
    EXPECT_EQ(line.find("modified"), std::string::npos) << line;
    // The value from when the file was opened appears only once it differs, so two steps up from
    // 4A show both.
    press(state_, "++");
    line = status_line(state_);
    EXPECT_NE(line.find("4C = 76  opened 4A"), std::string::npos) << line;
    EXPECT_NE(line.find("[modified]"), std::string::npos) << line;
    press(state_, "<tab><end><pgdn>");
    EXPECT_NE(status_line(state_).find("Timing row 13 col 14  0x0CEB"), std::string::npos);
}

TEST_F(EditorKeys, DifferencesFromTheReferenceAreFoundInOrder)
{
    ReferenceMap reference;
    reference.timing = reference.fuel = true;
    reference.bytes = state_.session.bytes();
    // One difference in each table is enough to show the order of the search, timing before fuel,
    // and the wrap from the end back to the start.
    reference.bytes.set({MapTable::Timing, 5, 6}, 0x00);
    reference.bytes.set({MapTable::Fuel, 2, 2}, 0x00);
    state_.reference = reference;

    EXPECT_FALSE(differs_from_reference(state_, {MapTable::Timing, 0, 0}));
    EXPECT_TRUE(differs_from_reference(state_, {MapTable::Timing, 5, 6}));
    // Timing (5, 6) holds 10 + 5 + 6, which is 1B, so against a reference of 00 the status line
    // shows +1B.
    press(state_, "n");
    EXPECT_EQ(state_.cursor, (Cell {MapTable::Timing, 5, 6}));
    EXPECT_NE(status_line(state_).find("ref 00 +1B"), std::string::npos) << status_line(state_);
    press(state_, "00");
    EXPECT_NE(status_line(state_).find("ref 00 +00"), std::string::npos) << status_line(state_);
    // The undo brings the difference back for the searches below. The cell to the right equals its
    // reference, 1C, and is shown with +00.
    press(state_, "u<right>");
    EXPECT_NE(status_line(state_).find("ref 1C +00"), std::string::npos) << status_line(state_);
    press(state_, "<left>n");
    EXPECT_EQ(state_.cursor, (Cell {MapTable::Fuel, 2, 2}));
    EXPECT_NE(status_line(state_).find("ref 00 +52"), std::string::npos) << status_line(state_);
    press(state_, "n");
    EXPECT_EQ(state_.cursor, (Cell {MapTable::Timing, 5, 6})) << "wraps round";
    press(state_, "N");
    EXPECT_EQ(state_.cursor, (Cell {MapTable::Fuel, 2, 2}));
    // Setting fuel (2, 2) to its reference value leaves a single difference, so the search passes
    // over the cell it has just left behind.
    press(state_, "00n");
    EXPECT_EQ(state_.cursor, (Cell {MapTable::Timing, 5, 6})) << "a cell made equal is no difference";

    // The reference's bytes are still there, but the flag alone decides whether a table takes part
    // in the comparison.
    state_.reference->fuel = false;
    EXPECT_FALSE(differs_from_reference(state_, {MapTable::Fuel, 0, 0})) << "a table the reference lacks";
}

// The cells of a picture the size of a 70 by 24 pane.
std::vector<GraphCell> pane_cells(EditorGraph& graph, BraillePicture& picture)
{
    // The picture's size goes back to the caller as well, who needs it to find a cell by row and
    // column.
    picture = braille_picture_size({70, 24, 0, 0});
    std::vector<GraphCell> cells;
    compose_graph_cells(graph, picture, cells);
    return cells;
}

TEST(EditorGraph, CursorCurveIsHighlightedAndTheReferenceDimmedBehind)
{
    // Flat rows make each curve a level line, so its place on the screen follows from one value.
    // The reference at 88 lies between the curves at 48 and C8, where nothing hides it.
    FuelTable table {};
    FuelTable reference {};
    for (auto& row : table)
        row.fill(0x48);
    table[2].fill(0xC8); // row 2 high, every other row low
    for (auto& row : reference)
        row.fill(0x88);
    // Static storage keeps the graph off the stack. It also keeps its contents from one drawing to
    // the next, which the checks with a second reference further down depend on.
    static EditorGraph graph;
    BraillePicture picture {};
    draw_fuel_view(graph, table, nullptr, CurveOrientation::PerRow, 2, 5);
    std::vector<GraphCell> alone = pane_cells(graph, picture);
    draw_fuel_view(graph, table, &reference, CurveOrientation::PerRow, 2, 5);
    std::vector<GraphCell> compared = pane_cells(graph, picture);

    int cells_wide = (picture.dots_wide + 1) / 2;
    // Turns a value into a row of cells in three steps: its line on the full-size graph, then the
    // dot row of the smaller picture, then the cell, which is four dots high. Multiplying before
    // dividing keeps the precision of the whole numbers.
    auto row_of = [&](std::int16_t v) { return graph_y(v, HIRES_HEIGHT) * picture.dots_high / HIRES_HEIGHT / 4; };
    auto at = [&](const std::vector<GraphCell>& cells, int row, int column) {
        return cells[static_cast<std::size_t>(row * cells_wide + column)];
    };
    int middle = cells_wide * 5 / 16; // between two lines of the vertical grid
    EXPECT_EQ(at(alone, row_of(0xC8), middle).ink, GraphInk::Highlight);
    EXPECT_EQ(at(alone, row_of(0x48), middle).ink, GraphInk::Plain);

    // The reference shows behind the edited curves, over the frame and grid.
    int dimmed = 0;
    for (std::size_t i = 0; i < alone.size(); ++i) {
        // This relies on the order of GraphInk, in which the inks of the edited curves come from
        // Plain upwards. Those cells must look the same with and without a reference; any other
        // cell may change, but only to Reference.
        if (alone[i].ink >= GraphInk::Plain) {
            EXPECT_EQ(compared[i].ink, alone[i].ink) << "cell " << i;
        } else if (compared[i].ink != alone[i].ink) {
            EXPECT_EQ(compared[i].ink, GraphInk::Reference) << "cell " << i;
            ++dimmed;
        }
    }
    EXPECT_GT(dimmed, cells_wide / 2) << "most of the reference's curve at 88";
    EXPECT_EQ(at(compared, row_of(0x88), middle).ink, GraphInk::Reference) << "over the grid";

    for (auto& row : reference)
        row.fill(0x28);
    // The same graph object is used with other reference values. The old curve at 88 must
    // disappear, so a reference kept from the last drawing must not be used again when its
    // contents have changed.
    draw_fuel_view(graph, table, &reference, CurveOrientation::PerRow, 2, 5);
    compared = pane_cells(graph, picture);
    EXPECT_EQ(at(compared, row_of(0x28), middle).ink, GraphInk::Reference) << "another reference is drawn anew";
    EXPECT_NE(at(compared, row_of(0x88), middle).ink, GraphInk::Reference);

    // The cursor moves to row 0, one of the rows at 48. The curves there lie on top of each other,
    // and the highlighted one has to win.
    draw_fuel_view(graph, table, nullptr, CurveOrientation::PerRow, 0, 5);
    static GraphicsSurface viewer;
    gfx_set_mode(viewer, MODE_HIRES);
    draw_fuel_graph(viewer, table, CurveOrientation::PerRow, HIRES_WIDTH, HIRES_HEIGHT);
    int differing = 0;
    // Compares every pixel with the viewers' own drawing. The true or false of each comparison
    // adds 1 or 0, so a failure reports how many pixels differ.
    for (int y = 0; y < HIRES_HEIGHT; ++y)
        for (int x = 0; x < HIRES_WIDTH; ++x)
            differing += graph.plain.pixel(x, y) != viewer.pixel(x, y);
    EXPECT_EQ(differing, 0) << "the pixels the viewers draw";
    alone = pane_cells(graph, picture);
    EXPECT_EQ(at(alone, row_of(0xC8), middle).ink, GraphInk::Plain) << "the cursor left row 2";
    EXPECT_EQ(at(alone, row_of(0x48), middle).ink, GraphInk::Highlight);
}

TEST(EditorGraph, TimingRowAndColumnOnOneScale)
{
    TimingTable table {};
    for (auto& row : table)
        row.fill(0x08);
    // The loop below writes 18 through the cursor's row as well, so the crossing cell has to be
    // set back to 28 afterwards, or the row would have a dip in it.
    table[3].fill(0x28);            // the cursor's row
    for (auto& row : table)
        row[7] = 0x18;              // the cursor's column
    table[3][7] = 0x28;
    // The helper below divides by this scale top, so the test stops here if it is not 30.
    ASSERT_EQ(timing_scale_top(table, nullptr), 0x30);
    static EditorGraph graph;
    draw_timing_view(graph, table, nullptr, 3, 7);
    // Stretches a timing value so that the scale's top of 30 becomes 256, the graph's full height:
    // 28 is 40, and 40 * 256 / 48 gives 213.
    auto y = [](int v) { return graph_y(static_cast<std::int16_t>(v * 256 / 0x30), HIRES_HEIGHT); };
    EXPECT_EQ(graph_pixel(graph.plain, 320, y(0x28)).curve, graph.highlighted_curve) << "the row";
    GraphPixel column = graph_pixel(graph.plain, 20, y(0x18));
    EXPECT_EQ(column.part, GraphPart::Curve) << "the column";
    EXPECT_NE(column.curve, graph.highlighted_curve) << "is not highlighted";
    EXPECT_EQ(graph.plain.pixel(320, y(0x08)), 0) << "other rows are not drawn";
    // The value 0 falls on the bottom edge, where the frame is drawn.
    EXPECT_EQ(graph_pixel(graph.plain, 320, y(0)).part, GraphPart::Frame);
}

// The top is the next multiple of 16 strictly above the largest value in the table or its
// reference: 2A gives 30, but 30 itself gives 40. An empty table still gets a scale of 10, which
// avoids a height of zero.
TEST(EditorGraph, TimingScaleRisesInSixteensAboveTheLargestValue)
{
    TimingTable table {};
    EXPECT_EQ(timing_scale_top(table, nullptr), 0x10);
    table[13][14] = 0x2A;
    EXPECT_EQ(timing_scale_top(table, nullptr), 0x30);
    table[0][0] = 0x30;
    EXPECT_EQ(timing_scale_top(table, nullptr), 0x40) << "the largest value stays below the frame";
    TimingTable reference {};
    reference[5][5] = 0xFF;
    EXPECT_EQ(timing_scale_top(table, &reference), 0x100) << "the reference shares the scale";
}

TEST(EditorGraph, BrailleCodePoints)
{
    // A cell without dots becomes an ordinary space and not the empty braille pattern. Every other
    // pattern is 2800 plus its bits, one bit for each dot.
    EXPECT_EQ(braille_code_point(0), U' ');
    EXPECT_EQ(braille_code_point(0xFF), U'\u28FF');
    EXPECT_EQ(braille_code_point(1), U'\u2801');  // top left
    EXPECT_EQ(braille_code_point(0x40), U'\u2840'); // bottom left
}

}

namespace {

TEST(EditorGraph, TheValueAxisZoomsToTheDataInStepsOfSixteen)
{
    struct Case {
        int smallest, largest;
        bool full;
        ValueBand band;
    };
    // Both ends are multiples of 16, the top strictly above the largest value. A band less than 20
    // high is widened: 41 to 44 would give 40 to 50 and grows upwards to 60, while F8 to FF cannot
    // go past 100 and grows downwards to E0. With full set, the data does not matter.
    const Case cases[] = {
        {0x30, 0xF0, false, {0x30, 0x100}},
        {0x08, 0x2A, false, {0x00, 0x30}},
        {0x41, 0x44, false, {0x40, 0x60}}, // at least 20 high
        {0xF8, 0xFF, false, {0xE0, 0x100}},
        {0x30, 0xF0, true, {0x00, 0x100}},
        {0x00, 0xFF, false, {0x00, 0x100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.smallest << " to " << c.largest);
        EXPECT_EQ(value_band(c.smallest, c.largest, c.full), c.band);
    }
    ValueBand band {0x30, 0x100};
    EXPECT_EQ(zoomed(0x30, band), 0);
    EXPECT_EQ(zoomed(0x100, band), GRAPH_TOP_VALUE);
    std::vector<ScaleLabel> scale = value_scale(band, 20);
    // Stops the test before front() and back(), which must not be called on an empty vector.
    ASSERT_GE(scale.size(), 3u);
    // The band ends at 100, which no byte can hold, so the label on the top row reads FF.
    EXPECT_EQ(scale.front(), (ScaleLabel {0, 0xFF})) << "the top row names the top";
    EXPECT_EQ(scale.back().value, 0x30);
    EXPECT_EQ(scale.back().row, 19);
    for (std::size_t i = 1; i < scale.size(); ++i) {
        EXPECT_GE(scale[i].row - scale[i - 1].row, 2) << "labels never on neighbouring rows";
        EXPECT_LT(scale[i].value, scale[i - 1].value);
    }
    // The points are spread over the whole width whatever their number: the first is in column 0
    // and the last in column 79, both for 9 points and for 15.
    EXPECT_EQ(point_column(0, 9, 80), 0);
    EXPECT_EQ(point_column(8, 9, 80), 79);
    EXPECT_EQ(point_column(14, 15, 80), 79);
}

}

namespace {

TEST(EditorHelp, AShortWindowPagesThroughTheKeyList)
{
    EXPECT_EQ(help_rows_for(200), HELP_LINE_COUNT) << "a tall window shows it all";
    EXPECT_EQ(help_rows_for(24), 18);
    EditorState state;
    // The state is not told the window's height, so the number of help rows has to be set before
    // keys can turn pages.
    state.help_rows = help_rows_for(24);
    state.help = true;
    int pages = 0;
    // The limit of 10 ends the loop if the help never closes; the page count below then fails
    // instead of the test hanging.
    while (state.help && pages < 10) {
        ++pages;
        handle_key(state, {Key::Character, 'x'});
    }
    // Division rounded up, so that a last page which is only partly filled still counts: 40 lines
    // would take (40 + 17) / 18 = 3 pages. The key pressed on the last page closes the help, and
    // the page goes back to 0 for the next time.
    EXPECT_EQ(pages, (HELP_LINE_COUNT + 17) / 18);
    EXPECT_EQ(state.help_page, 0);
    state.help = true;
    handle_key(state, {Key::Escape});
    EXPECT_FALSE(state.help) << "Esc closes at once";
}

}

namespace {

// W without an image as reference asks for the image to merge into, then
// for the name, and writes what mapmerge would.
TEST_F(EditorKeys, WriteImageAsksForTheBaseWithoutAnImageReference)
{
    static char text[HEX_FILE_CHARS];
    // format_intel_hex fills the buffer and returns the length. Both happen before the string is
    // built from them, in whatever order the arguments are evaluated.
    std::string base = dir_.file("base.hex", std::string(text, format_intel_hex(EpromImage {}, text)));
    press(state_, "W<enter>");
    EXPECT_EQ(state_.message, "Not written: no base image");
    press(state_, "W" + dir_.path() + "/none.hex<enter>");
    EXPECT_EQ(state_.message, "Could not open the base image " + dir_.path() + "/none.hex");
    // The change makes the map unsaved, which the later checks need. A base image that can be read
    // leads on to the question for the name.
    press(state_, "7fW" + base + "<enter>");
    EXPECT_EQ(state_.prompt, Prompt::ImageName);
    // The output may not be the base itself, as that would overwrite the image being merged into.
    press(state_, base + "<enter>");
    EXPECT_EQ(state_.message, "Not written: " + base + " is the base image");
    // A single Enter is enough now: the accepted base is remembered, and the empty answer takes
    // the default name, the map's own with .hex in place of .txt.
    press(state_, "W<enter>");
    std::string written = dir_.path() + "/map.hex";
    EXPECT_EQ(state_.message, "Wrote " + written + ": mapmerge " + base + " " + path_ + ", as saved");
    EXPECT_FALSE(state_.session.unsaved()) << "the map was saved first";
    // The buffer can be used again because the base is already on disk. The expected text is built
    // from the session's tables, so it includes the 7F typed above.
    EXPECT_EQ(read_file(written),
              std::string(text, format_intel_hex(merged_image(EpromImage {}, state_.session.document().tables), text)));
}

}
