// The edits as functions of data: from the current bytes and a selection to
// the list of cells that change. Nothing here keeps state.
#pragma once

#include <cstdint>
#include <vector>

#include "map_cells.h"
#include "selection.h"

enum class EditKind : std::uint8_t {
    Set,         // every cell to amount
    Add,         // amount (signed) added to every cell
    Scale,       // every cell times percent / 100
    Interpolate, // linear between the corners: along a line, bilinear over a rectangle
    Smooth,      // every cell to the mean of its 3 by 3 neighbourhood within the table
};

// Results are rounded to the nearest integer (halves up) and clamped to
// 00..FF: values never wrap. Interpolate leaves a one-cell selection
// alone and takes the corner cells' values as they are.
struct EditOperation {
    EditKind kind = EditKind::Set;
    int amount = 0;       // Set, Add
    double percent = 100; // Scale; 110 is ten per cent more, negative gives 00
    // Scale: a value in units of byte x scale + offset has offset / scale
    // here, so the value in units is scaled, offset and all, not the byte.
    double offset_steps = 0;

    static EditOperation set(int value) { return {EditKind::Set, value, 100, 0}; }
    static EditOperation add(int amount) { return {EditKind::Add, amount, 100, 0}; }
    static EditOperation scale(double percent, double offset_steps = 0)
    {
        return {EditKind::Scale, 0, percent, offset_steps};
    }
    static EditOperation interpolate() { return {EditKind::Interpolate, 0, 100, 0}; }
    static EditOperation smooth() { return {EditKind::Smooth, 0, 100, 0}; }
};

struct CellEdit {
    Cell cell;
    std::uint8_t before;
    std::uint8_t after;

    friend bool operator==(const CellEdit&, const CellEdit&) = default;
};

// The changes of one edit in row-major order; a cell the edit leaves at its
// byte is not in it, so an edit that changes nothing is empty.
using EditStep = std::vector<CellEdit>;

// Every cell the operation writes is in the selection; a smooth reads the
// neighbours around it too, so it makes no new step at the selection's edge.
// The operation sees the bytes as they were before it (a smooth does not feed
// on its own results).
EditStep plan_edit(const MapBytes& bytes, const Selection& selection, const EditOperation& operation);

// The cells of the selection whose exact result lay below 00 or above FF, so
// that the operation left them at that end (a cell already there included).
struct ClampCount {
    int at_low = 0;
    int at_high = 0;

    friend bool operator==(const ClampCount&, const ClampCount&) = default;
};
ClampCount count_clamped(const MapBytes& bytes, const Selection& selection, const EditOperation& operation);

void apply_step(MapBytes& bytes, const EditStep& step);  // each cell to after
void revert_step(MapBytes& bytes, const EditStep& step); // each cell to before
