/*
 * Checks the arithmetic of table edits and the way edits are recorded and taken back. Planning and
 * writing are separate calls: plan_edit works out a step, a list of cells with their bytes before
 * and after, and apply_step or EditHistory::apply writes it. A step fits the bytes it was planned
 * on, so each edit here is applied before the next one is planned. The last test goes one layer
 * further out, from table values that may lie outside a byte to bytes and back.
 */
#include "edit_operations.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "edit_history.h"

namespace {

// Fuel cell (r, c) holds 0xRC, timing cell (r, c) its number, 15 r + c.
MapBytes numbered()
{
    // The largest values are 0x88 for fuel and 209 for timing, so the casts below lose nothing.
    // Adding can still reach FF from there.
    MapBytes bytes;
    for (int r = 0; r < FUEL_ROWS; ++r)
        for (int c = 0; c < FUEL_COLUMNS; ++c)
            bytes.set({MapTable::Fuel, r, c}, static_cast<std::uint8_t>(16 * r + c));
    for (int r = 0; r < TIMING_ROWS; ++r)
        for (int c = 0; c < TIMING_COLUMNS; ++c)
            bytes.set({MapTable::Timing, r, c}, static_cast<std::uint8_t>(15 * r + c));
    return bytes;
}

Cell fuel(int row, int column)
{
    return {MapTable::Fuel, row, column};
}

// The selection's bytes, row after row.
std::vector<int> cells_of(const MapBytes& bytes, const Selection& s)
{
    // Held as int so that the list compares directly with the int lists of the cases, and a
    // failure prints numbers.
    std::vector<int> values;
    for (int r = s.first_row; r <= s.last_row; ++r)
        for (int c = s.first_column; c <= s.last_column; ++c)
            values.push_back(bytes.get({s.table, r, c}));
    return values;
}

// Takes the values in the order cells_of gives them. A list shorter than the selection makes at()
// throw, so a miscounted case fails; surplus values would go unnoticed.
void set_cells(MapBytes& bytes, const Selection& s, const std::vector<int>& values)
{
    std::size_t i = 0;
    for (int r = s.first_row; r <= s.last_row; ++r)
        for (int c = s.first_column; c <= s.last_column; ++c)
            bytes.set({s.table, r, c}, static_cast<std::uint8_t>(values.at(i++)));
}

struct OperationCase {
    const char* name;
    Selection selection;
    std::vector<int> before; // the selection's bytes first; empty keeps the numbered ones
    EditOperation operation;
    std::vector<int> after;
};

// Corners may come in either order: row_of_five is row 4, columns 2 to 6, numbered 42 to 46 hex,
// and square is rows and columns 1 to 3. These must stay in the fuel table, as the test below
// counts changed cells in that table alone.
const Selection one_cell = Selection::single(fuel(2, 3));
const Selection row_of_five = Selection::between(fuel(4, 6), fuel(4, 2));
const Selection column_of_three = Selection::between(fuel(0, 1), fuel(2, 1));
const Selection square = Selection::between(fuel(3, 3), fuel(1, 1));

// Results clamp to 00 and FF and halves round up: FF scaled by 50 per cent is 127.5, giving 80
// hex. Interpolation keeps the corners and ignores the old bytes between them; the centre of
// corners 00, 40, 80 and C0 is their mean, 60. Smoothing takes the mean of a cell and its
// neighbours within the table: the peak gives (255 + 280) / 9 = 59.4, so 3B, and the table's
// corner, with only four cells, gives (128 + 1 + 16 + 17) / 4 = 40.5, so 29.
const OperationCase operation_cases[] = {
    {"set one cell", one_cell, {}, EditOperation::set(0x7F), {0x7F}},
    {"set above FF clamps", one_cell, {}, EditOperation::set(0x1FF), {0xFF}},
    {"set below 00 clamps", one_cell, {}, EditOperation::set(-1), {0x00}},
    {"add to a row", row_of_five, {}, EditOperation::add(5), {0x47, 0x48, 0x49, 0x4A, 0x4B}},
    {"subtract", row_of_five, {}, EditOperation::add(-0x10), {0x32, 0x33, 0x34, 0x35, 0x36}},
    {"add clamps at FF", row_of_five, {0xF0, 0xFA, 0xFB, 0xFE, 0xFF}, EditOperation::add(5),
     {0xF5, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"subtract clamps at 00", column_of_three, {0x01, 0x11, 0x21}, EditOperation::add(-0x12), {0, 0, 0x0F}},
    {"add beyond any byte", one_cell, {}, EditOperation::add(100000), {0xFF}},
    {"scale up", row_of_five, {0x10, 0x20, 0x30, 0x40, 0xA0}, EditOperation::scale(150),
     {0x18, 0x30, 0x48, 0x60, 0xF0}},
    {"scale rounds halves up", row_of_five, {1, 3, 5, 0xFF, 0}, EditOperation::scale(50), {1, 2, 3, 0x80, 0}},
    {"scale clamps at FF", one_cell, {0x90}, EditOperation::scale(200), {0xFF}},
    {"scale by a fraction of a per cent", one_cell, {200}, EditOperation::scale(102.5), {205}},
    {"scale by a negative percentage gives 00", one_cell, {0x40}, EditOperation::scale(-10), {0}},
    {"interpolate a row", row_of_five, {0x10, 0, 0xFF, 0, 0x50}, EditOperation::interpolate(),
     {0x10, 0x20, 0x30, 0x40, 0x50}},
    {"interpolate a column, halves up", column_of_three, {0, 7, 0xFF}, EditOperation::interpolate(),
     {0, 0x80, 0xFF}},
    {"interpolate downwards", row_of_five, {0xFF, 1, 2, 3, 0}, EditOperation::interpolate(),
     {0xFF, 0xBF, 0x80, 0x40, 0}},
    {"interpolate a rectangle from its corners", square, {0x00, 9, 0x40, 9, 9, 9, 0x80, 9, 0xC0},
     EditOperation::interpolate(), {0x00, 0x20, 0x40, 0x40, 0x60, 0x80, 0x80, 0xA0, 0xC0}},
    {"interpolate one cell", one_cell, {}, EditOperation::interpolate(), {0x23}},
    // The numbered fuel table is a plane, which smoothing keeps; the cells
    // around the selection count, so no new step forms at its edge.
    {"smooth keeps a plane", square, {}, EditOperation::smooth(), {0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33}},
    {"smooth a peak among its neighbours", one_cell, {0xFF}, EditOperation::smooth(), {0x3B}},
    {"smooth at the table's corner", Selection::single(fuel(0, 0)), {0x80}, EditOperation::smooth(), {0x29}},
    {"smooth reads its neighbours before it", row_of_five, {0xFF, 0, 0, 0, 0}, EditOperation::smooth(),
     {0x50, 0x49, 0x2D, 0x2E, 0x37}},
};

}

TEST(EditOperations, OnTheSelectionAlone)
{
    for (const OperationCase& c : operation_cases) {
        SCOPED_TRACE(c.name);
        MapBytes bytes = numbered();
        if (!c.before.empty())
            set_cells(bytes, c.selection, c.before);
        // Built from the full starting bytes, so the comparison below also catches a stray write
        // to the timing table.
        MapBytes expected = bytes;
        set_cells(expected, c.selection, c.after);

        // The whole step is worked out from the bytes before the edit. In the last smoothing case
        // the second cell's mean counts the old FF to its left, (153 + 255 + 249) / 9 = 73, or 49
        // hex, and not the 50 hex which that neighbour becomes.
        EditStep step = plan_edit(bytes, c.selection, c.operation);
        MapBytes edited = bytes;
        apply_step(edited, step);
        EXPECT_EQ(cells_of(edited, c.selection), c.after);
        EXPECT_TRUE(edited == expected) << "cells outside the selection changed";

        // The step lists exactly the cells whose bytes changed, with both bytes.
        for (const CellEdit& e : step) {
            EXPECT_TRUE(c.selection.contains(e.cell));
            EXPECT_NE(e.before, e.after);
            EXPECT_EQ(e.before, bytes.get(e.cell));
        }
        // The loop above can't see a changed cell that the step leaves out, so the changes are
        // counted independently and compared with the step's size.
        int differing = 0;
        for (int r = 0; r < FUEL_ROWS; ++r)
            for (int col = 0; col < FUEL_COLUMNS; ++col)
                differing += bytes.get(fuel(r, col)) != edited.get(fuel(r, col));
        EXPECT_EQ(static_cast<int>(step.size()), differing);

        // Reverting needs nothing but the step, as each entry carries the byte from before.
        revert_step(edited, step);
        EXPECT_TRUE(edited == bytes);
    }
}

// ClampCount holds the cells stopped at 00 first, then those stopped at FF. A cell counts when its
// result would have passed the end, not when it lands on it: DF + 20 is exactly FF and isn't
// counted, E0 + 20 is. A cell already at FF counts too, though its byte stays the same and would
// give no entry in a step.
TEST(EditOperations, ClampedCellsAreCountedAtTheirEnd)
{
    struct Case {
        const char* name;
        std::vector<int> before; // row_of_five
        EditOperation operation;
        ClampCount clamped;
    };
    // Scaling is judged after rounding: AA by 150 per cent is exactly 255 and fits, while AB gives
    // 256.5 and is stopped.
    const Case cases[] = {
        {"add within the bytes", {0x10, 0x20, 0x30, 0x40, 0x50}, EditOperation::add(0x20), {0, 0}},
        {"add stops at FF", {0xF0, 0xE0, 0x30, 0xFF, 0xDF}, EditOperation::add(0x20), {0, 3}},
        {"a step on FF is clamped", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, EditOperation::add(1), {0, 5}},
        {"subtract stops at 00", {0x00, 0x05, 0x30, 0x06, 0x07}, EditOperation::add(-6), {2, 0}},
        {"scale stops at FF after rounding", {0xAA, 0xAB, 0x10, 0x20, 0x30}, EditOperation::scale(150), {0, 1}},
        {"set never clamps", {0, 0, 0, 0, 0}, EditOperation::set(0xFF), {0, 0}},
        {"smooth never clamps", {0, 0xFF, 0, 0xFF, 0}, EditOperation::smooth(), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapBytes bytes = numbered();
        set_cells(bytes, row_of_five, c.before);
        EXPECT_EQ(count_clamped(bytes, row_of_five, c.operation), c.clamped);
    }
}

TEST(EditOperations, TimingTableCellsAndItsLastCorner)
{
    MapBytes bytes = numbered();
    // The far corner lies outside the table and is pulled back to its last cell, row 13, column
    // 14.
    Selection all = Selection::between({MapTable::Timing, 0, 0}, {MapTable::Timing, 99, 99});
    EXPECT_EQ(all.rows(), TIMING_ROWS);
    EXPECT_EQ(all.columns(), TIMING_COLUMNS);
    apply_step(bytes, plan_edit(bytes, all, EditOperation::add(0x40)));
    EXPECT_EQ(bytes.get({MapTable::Timing, 13, 14}), 0xFF); // 209 + 64, clamped
    // Row 2 starts at 2 * 15 = 30, and 30 + 64 = 94, or 5E hex.
    EXPECT_EQ(bytes.get({MapTable::Timing, 2, 0}), 0x5E);
    EXPECT_EQ(bytes.get({MapTable::Timing, 0, 0}), 0x40);
    EXPECT_EQ(bytes.get(fuel(0, 0)), 0) << "the fuel table is another table";
}

TEST(Selection, CornersInEitherOrderAndClampedIntoTheTable)
{
    // The fields are the table, first row, first column, last row and last column. Rows and
    // columns are sorted separately, so corners at the lower left and upper right also give a
    // proper rectangle.
    EXPECT_EQ(Selection::between(fuel(5, 1), fuel(2, 7)), (Selection {MapTable::Fuel, 2, 1, 5, 7}));
    EXPECT_EQ(Selection::between(fuel(-3, 20), fuel(12, -1)), (Selection {MapTable::Fuel, 0, 0, 8, 8}));
    Selection s = Selection::between(fuel(1, 1), fuel(2, 3));
    EXPECT_TRUE(s.contains(fuel(2, 3)));
    EXPECT_FALSE(s.contains(fuel(3, 3)));
    EXPECT_FALSE(s.contains({MapTable::Timing, 1, 1}));
}

TEST(EditHistory, UndoAndRedoGiveTheExactEarlierBytes)
{
    MapBytes bytes = numbered();
    EditHistory history;
    // states[i] holds the bytes after i edits, with states[0] the untouched ones.
    std::vector<MapBytes> states {bytes};
    // The order matters, as no step may be empty. The first add leaves square a plane, which
    // interpolation wouldn't change; setting one_cell to FF breaks it. Interpolation then brings
    // that cell back to 53 hex, so the second set to FF is a change again.
    const std::pair<Selection, EditOperation> edits[] = {
        {square, EditOperation::add(0x30)},         {one_cell, EditOperation::set(0xFF)},
        {square, EditOperation::interpolate()},     {one_cell, EditOperation::set(0xFF)},
        {square, EditOperation::smooth()},          {row_of_five, EditOperation::scale(50)},
    };
    for (const auto& [selection, operation] : edits) {
        EditStep step = plan_edit(bytes, selection, operation);
        ASSERT_FALSE(step.empty());
        history.apply(bytes, step);
        states.push_back(bytes);
    }
    ASSERT_FALSE(history.can_redo());

    // Whole tables are compared after each undo, so an error in one step shows there and isn't
    // hidden by a later one.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_NE(history.undo(bytes), nullptr);
        EXPECT_TRUE(bytes == states[i - 1]) << "after undoing step " << i;
    }
    // With nothing left to undo, the call returns null and leaves the bytes alone.
    EXPECT_EQ(history.undo(bytes), nullptr);
    EXPECT_TRUE(bytes == states[0]);

    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_NE(history.redo(bytes), nullptr);
        EXPECT_TRUE(bytes == states[i]) << "after redoing step " << i;
    }
    EXPECT_EQ(history.redo(bytes), nullptr);

    // Undo twice, edit: the undone steps are gone, the earlier ones stay.
    history.undo(bytes);
    history.undo(bytes);
    history.apply(bytes, plan_edit(bytes, one_cell, EditOperation::set(0x42)));
    EXPECT_FALSE(history.can_redo());
    // Six edits less two undone leave states[4], where the cell at row 2, column 3 holds FF, so
    // setting it to 42 is a real step.
    MapBytes expected = states[4];
    expected.set(fuel(2, 3), 0x42);
    EXPECT_TRUE(bytes == expected);
    history.undo(bytes);
    EXPECT_TRUE(bytes == states[4]);
    history.undo(bytes);
    EXPECT_TRUE(bytes == states[3]);
}

TEST(EditHistory, AnEditThatChangesNothingIsNoStep)
{
    MapBytes bytes = numbered();
    EditHistory history;
    history.apply(bytes, plan_edit(bytes, one_cell, EditOperation::set(0x23)));
    // 88 + 77 is exactly FF, so this is the one edit of the three that changes a byte. The add of
    // 1 after it clamps back to FF.
    history.apply(bytes, plan_edit(bytes, Selection::single(fuel(8, 8)), EditOperation::add(0x77)));
    EXPECT_EQ(bytes.get(fuel(8, 8)), 0xFF);
    history.apply(bytes, plan_edit(bytes, Selection::single(fuel(8, 8)), EditOperation::add(1)));
    // A single undo must reach the 88: had an empty step been stored, this call would use it up
    // and leave FF.
    ASSERT_NE(history.undo(bytes), nullptr);
    EXPECT_EQ(bytes.get(fuel(8, 8)), 0x88) << "the clamped add was no step";
    EXPECT_FALSE(history.can_undo()) << "setting a cell to its value was no step";
}

TEST(MapBytes, ValuesOutsideBytesKeepTheirFormUntilTheirByteChanges)
{
    MapTables opened;
    opened.fuel[0][0] = -1;  // the image gets FF
    opened.fuel[0][1] = -15; // F1
    opened.fuel[0][2] = 0x20;
    // Each value is reduced to its low eight bits, so -15 becomes 256 - 15 = 241, or F1.
    MapBytes bytes = bytes_of(opened);
    EXPECT_EQ(bytes.get(fuel(0, 0)), 0xFF);
    EXPECT_EQ(bytes.get(fuel(0, 1)), 0xF1);

    EXPECT_TRUE(plan_edit(bytes, Selection::single(fuel(0, 0)), EditOperation::add(1)).empty())
        << "FF plus one clamps: -1 does not wrap to 00";
    apply_step(bytes, plan_edit(bytes, Selection::between(fuel(0, 0), fuel(0, 2)), EditOperation::add(-1)));
    // The opened tables supply the form of values whose byte is unchanged. A changed byte comes
    // out as a plain value from 0 to 255, so -1 less one is FE here and not -2.
    MapTables edited = tables_with(bytes, opened);
    EXPECT_EQ(edited.fuel[0][0], 0xFE);
    EXPECT_EQ(edited.fuel[0][1], 0xF0);
    EXPECT_EQ(edited.fuel[0][2], 0x1F);

    // What counts is the byte compared with the opened one, not whether it was ever edited: FE + 1
    // is FF again, so -1 returns.
    apply_step(bytes, plan_edit(bytes, Selection::between(fuel(0, 0), fuel(0, 2)), EditOperation::add(1)));
    EXPECT_TRUE(tables_with(bytes, opened) == opened) << "bytes back where they were give the values as read";
}
