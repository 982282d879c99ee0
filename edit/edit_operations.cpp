// Set, add, scale, interpolate and smooth over a selection.
#include "edit_operations.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t clamp_byte(long value)
{
    // Taking a long lets a sum arrive whole: 250 + 10 comes in as 260 and ends at 255, where byte
    // arithmetic would wrap to 4.
    return static_cast<std::uint8_t>(std::clamp(value, 0L, 255L));
}

// Nearest integer, halves up; then into 00..FF.
std::uint8_t round_byte(double value)
{
    if (!(value > 0)) // negative, and NaN from a percentage of NaN
        return 0;
    // Tested before the cast, since converting a double beyond the byte's range is undefined.
    if (value >= 255)
        return 255;
    return static_cast<std::uint8_t>(std::floor(value + 0.5));
}

// Position t of n steps from 0 to 1; a line of one cell stays at 0.
double fraction(int t, int n)
{
    // Dividing by n - 1 puts the last cell at exactly 1: five cells give 0, 0.25, 0.5, 0.75 and 1.
    return n > 1 ? static_cast<double>(t) / (n - 1) : 0.0;
}

// Blends the corners along the top and bottom rows first, then between those two results. With a
// single row, down stays 0 and only top counts: corners 10 and 20 over five columns give 10, 12.5,
// 15, 17.5 and 20, stored as 10, 13, 15, 18 and 20.
std::uint8_t interpolated(const MapBytes& bytes, const Selection& s, Cell cell)
{
    auto corner = [&](int row, int column) { return static_cast<double>(bytes.get({s.table, row, column})); };
    double across = fraction(cell.column - s.first_column, s.columns());
    double down = fraction(cell.row - s.first_row, s.rows());
    double top = corner(s.first_row, s.first_column) * (1 - across) + corner(s.first_row, s.last_column) * across;
    double bottom = corner(s.last_row, s.first_column) * (1 - across) + corner(s.last_row, s.last_column) * across;
    return round_byte(top * (1 - down) + bottom * down);
}

std::uint8_t smoothed(const MapBytes& bytes, Cell cell)
{
    long sum = 0;
    int count = 0;
    int rows = table_rows(cell.table), columns = table_columns(cell.table);
    // The window is cut at the table's edges, so count, and with it the divisor below, shrinks
    // there. A sum of 10 over 4 cells is 2.5 and gives (20 + 4) / 8 = 3.
    for (int row = std::max(cell.row - 1, 0); row <= std::min(cell.row + 1, rows - 1); ++row) {
        for (int column = std::max(cell.column - 1, 0); column <= std::min(cell.column + 1, columns - 1); ++column) {
            sum += bytes.get({cell.table, row, column});
            ++count;
        }
    }
    // Halves up, in integers.
    return clamp_byte((2 * sum + count) / (2 * count));
}

// (byte + offset_steps) x percent / 100 - offset_steps: the value in units scaled, in bytes.
double scaled(double value, const EditOperation& operation)
{
    // Byte 100 at 110 percent with offset_steps 20 is (100 + 20) x 1.1 - 20 = 112, which the code
    // reaches as 110 + 20 x 0.1.
    double factor = operation.percent / 100;
    if (operation.offset_steps == 0)
        return value * factor;
    // A value in units typed as shown lands on a step up to its last bits, a half step too.
    return std::round((value * factor + operation.offset_steps * (factor - 1)) * 1e6) / 1e6;
}

std::uint8_t result(const MapBytes& bytes, const Selection& s, const EditOperation& operation, Cell cell)
{
    std::uint8_t value = bytes.get(cell);
    switch (operation.kind) {
    case EditKind::Set:
        return clamp_byte(operation.amount);
    case EditKind::Add:
        return clamp_byte(static_cast<long>(value) + operation.amount);
    case EditKind::Scale:
        return round_byte(scaled(value, operation));
    case EditKind::Interpolate:
        return interpolated(bytes, s, cell);
    case EditKind::Smooth:
        return smoothed(bytes, cell);
    }
    // Reached only by a kind outside the enumerators; the cell then keeps its byte.
    return value;
}

}

EditStep plan_edit(const MapBytes& bytes, const Selection& selection, const EditOperation& operation)
{
    EditStep step;
    for_each_cell(selection, [&](Cell cell) {
        std::uint8_t before = bytes.get(cell);
        std::uint8_t after = result(bytes, selection, operation, cell);
        // Leaving unchanged cells out is what lets EditHistory::apply know an edit without effect
        // by its empty step.
        if (after != before)
            step.push_back({cell, before, after});
    });
    return step;
}

ClampCount count_clamped(const MapBytes& bytes, const Selection& selection, const EditOperation& operation)
{
    ClampCount count;
    for_each_cell(selection, [&](Cell cell) {
        double value = bytes.get(cell);
        // Scale is rounded as round_byte does before the comparison, so 255.4 counts as 255 and is
        // not clamped, while 255.5 becomes 256 and is. Interpolate and Smooth stay between bytes
        // already there, so the cell's own value stands in and adds nothing to either count.
        double exact = operation.kind == EditKind::Add     ? value + operation.amount
                       : operation.kind == EditKind::Scale ? std::floor(scaled(value, operation) + 0.5)
                       : operation.kind == EditKind::Set   ? operation.amount
                                                           : value;
        count.at_low += exact < 0;
        count.at_high += exact > 255;
    });
    return count;
}

void apply_step(MapBytes& bytes, const EditStep& step)
{
    for (const CellEdit& change : step)
        bytes.set(change.cell, change.after);
}

// Does not check that a cell still holds after, so steps must be reverted in the reverse of the
// order they were applied, as EditHistory::undo does.
void revert_step(MapBytes& bytes, const EditStep& step)
{
    for (const CellEdit& change : step)
        bytes.set(change.cell, change.before);
}
