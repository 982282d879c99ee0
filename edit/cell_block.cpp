// Copy, paste and their text.
#include "cell_block.h"

#include <algorithm>
#include <cstdio>

#include "hex_format.h"
#include "hex_scan.h"

// Moves blocks of cells between the map, the clipboard form and text. Copying relies on
// for_each_cell() going row by row from the first column, where a new row is begun. A paste goes
// from parse_block_text() to plan_paste(), which only lists the changes and leaves the bytes
// alone. Rows of a block may differ in length.
CellBlock copy_block(const MapBytes& bytes, const Selection& selection)
{
    CellBlock block;
    for_each_cell(selection, [&](Cell cell) {
        if (cell.column == selection.first_column)
            block.rows.emplace_back();
        block.rows.back().push_back(bytes.get(cell));
    });
    return block;
}

PastePlan plan_paste(const MapBytes& bytes, const CellBlock& block, Cell corner)
{
    PastePlan plan;
    int rows = table_rows(corner.table), columns = table_columns(corner.table);
    // Starts at the corner, so a block with no cells still covers the corner cell.
    int last_row = corner.row, last_column = corner.column;
    for (std::size_t r = 0; r < block.rows.size(); ++r) {
        for (std::size_t c = 0; c < block.rows[r].size(); ++c) {
            Cell cell {corner.table, corner.row + int(r), corner.column + int(c)};
            // Cells beyond the table are counted and left out while the rest is still pasted. A
            // block of 3 rows by 2 columns at row 12 of the 14 timing rows loses its last row:
            // clipped is 2 and the covered area ends at row 13.
            if (cell.row >= rows || cell.column >= columns) {
                ++plan.clipped;
                continue;
            }
            last_row = std::max(last_row, cell.row);
            last_column = std::max(last_column, cell.column);
            std::uint8_t before = bytes.get(cell), after = block.rows[r][c];
            // Equal bytes are left out of the step but still count as covered.
            if (before != after)
                plan.step.push_back({cell, before, after});
        }
    }
    plan.covered = Selection::between(corner, {corner.table, last_row, last_column});
    return plan;
}

std::string block_text(const CellBlock& block)
{
    std::string text;
    for (const std::vector<std::uint8_t>& row : block.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += '\t';
            text += hex_text(row[c]).c_str();
        }
        // Every row ends with a line end, the last one too; parse_block_text() makes no extra row
        // of it.
        text += '\n';
    }
    return text;
}

namespace {

// "5", "0A", "0x0a": a byte; anything else is not one.
bool parse_value(std::string_view word, std::uint8_t& value)
{
    std::optional<int> scanned = scan_hex_word(word, 2);
    if (!scanned)
        return false;
    value = static_cast<std::uint8_t>(*scanned);
    return true;
}

}

// Takes all of the text or nothing: block is assigned only at the end, and why is set only on a
// refusal.
bool parse_block_text(std::string_view text, CellBlock& block, std::string& why)
{
    CellBlock parsed;
    int line = 1;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        std::string_view row_text = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // A reference into parsed.rows, valid until the row is popped or another one is added.
        std::vector<std::uint8_t>& row = parsed.rows.emplace_back();
        std::size_t pos = 0;
        while (pos < row_text.size()) {
            std::size_t start = row_text.find_first_not_of(" \t", pos);
            if (start == std::string_view::npos)
                break;
            std::size_t stop = row_text.find_first_of(" \t", start);
            std::string_view word = row_text.substr(start, stop == std::string_view::npos ? stop : stop - start);
            std::uint8_t value = 0;
            if (!parse_value(word, value)) {
                std::string shown;
                // Control characters are shown as ? and at most 12 characters are quoted, so
                // pasted text can't disturb the message.
                for (char ch : word.substr(0, 12))
                    shown += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? '?' : ch;
                why = "Paste refused: \"" + shown + (word.size() > 12 ? "...\"" : "\"") + " on line " +
                      std::to_string(line) + " is no hexadecimal value from 00 to FF; nothing changed";
                return false;
            }
            row.push_back(value);
            pos = start + word.size();
        }
        // A blank line is no row: a terminal may turn CR LF into two line ends.
        if (row.empty())
            parsed.rows.pop_back();
        if (end == std::string_view::npos)
            break;
        // CR LF is skipped as one line end, so the line number in a refusal counts it once. Blank
        // lines are counted as well, though they give no row.
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++line;
    }
    // Reached with empty text or with nothing but blanks and line ends.
    if (parsed.rows.empty()) {
        why = "Paste refused: no values in it";
        return false;
    }
    block = std::move(parsed);
    return true;
}
