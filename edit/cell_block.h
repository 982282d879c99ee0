// Blocks of cells: what a copy takes, what a paste writes, and the text a
// block travels as between the editor, the clipboard and a spreadsheet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "edit_operations.h"
#include "map_cells.h"
#include "selection.h"

// Rows of values, top to bottom; a pasted text's rows may differ in length.
struct CellBlock {
    std::vector<std::vector<std::uint8_t>> rows;

    friend bool operator==(const CellBlock&, const CellBlock&) = default;
};

// The selection's bytes.
CellBlock copy_block(const MapBytes& bytes, const Selection& selection);

// The block written with its top-left value at corner, clipped at the
// table's edges, and the rectangle of cells it covered there.
struct PastePlan {
    EditStep step;
    Selection covered;
    int clipped = 0; // values that fell outside the table
};
PastePlan plan_paste(const MapBytes& bytes, const CellBlock& block, Cell corner);

// The block as text: each row's values as two upper-case hexadecimal digits
// separated by tabs, rows ended by LF (what a spreadsheet pastes as cells).
std::string block_text(const CellBlock& block);

// Pasted text as a block: values of one or two hexadecimal digits (an
// optional 0x) separated by blanks or tabs, rows by CR, LF or CR LF; a blank
// line is no row. A value that is not hex refuses the whole
// text: false, with a message naming it and its line.
bool parse_block_text(std::string_view text, CellBlock& block, std::string& why);
