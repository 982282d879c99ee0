// Blocks: the text a paste brings, where a paste lands, the text a copy gives.
#include "cell_block.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::uint8_t>>;

// A case with no rows expects a refusal, so one table covers both outcomes. Runs of blanks and
// tabs count as one separator, and rows may differ in length. The refused cases also pin that the
// message quotes the offending text and counts lines from 1, with a control character shown as a
// question mark.
TEST(CellBlock, PastedTextIsValuesOrRefusedWhole)
{
    struct Case {
        const char* text;
        Rows rows; // empty: refused
        const char* why;
    };
    const Case cases[] = {
        {"01 02 03", {{1, 2, 3}}, ""},
        {"10\t20\n30\t40\n", {{0x10, 0x20}, {0x30, 0x40}}, ""},
        {"a b\r\nc d\re f", {{0xA, 0xB}, {0xC, 0xD}, {0xE, 0xF}}, ""}, // CR LF, CR and LF all end rows
        {"ff  0x0A\t \t7\n\n\n", {{0xFF, 0x0A, 7}}, ""},
        {"01 02\r\r03", {{1, 2}, {3}}, ""}, // a blank line is no row
        {" 1\n2 3 4\n5", {{1}, {2, 3, 4}, {5}}, ""},
        {"01 02\n03 q", {}, "Paste refused: \"q\" on line 2 is no hexadecimal value from 00 to FF; nothing changed"},
        {"100", {}, "Paste refused: \"100\" on line 1 is no hexadecimal value from 00 to FF; nothing changed"},
        {"-1", {}, "Paste refused: \"-1\" on line 1 is no hexadecimal value from 00 to FF; nothing changed"},
        {"1,2", {}, "Paste refused: \"1,2\" on line 1 is no hexadecimal value from 00 to FF; nothing changed"},
        {"0x", {}, "Paste refused: \"0x\" on line 1 is no hexadecimal value from 00 to FF; nothing changed"},
        {"12\x1b[A", {}, "Paste refused: \"12?[A\" on line 1 is no hexadecimal value from 00 to FF; nothing changed"},
        {" \r\n\t", {}, "Paste refused: no values in it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The block starts with a 9 in it, so a refusal that cleared or half filled it would show
        // in the comparison below.
        CellBlock block {{{9}}};
        std::string why;
        bool parsed = parse_block_text(c.text, block, why);
        EXPECT_EQ(parsed, !c.rows.empty());
        EXPECT_EQ(block.rows, c.rows.empty() ? Rows {{9}} : c.rows) << "a refused paste leaves the block alone";
        // An accepted paste has to leave the reason empty as well.
        EXPECT_EQ(why, c.why);
    }
}

TEST(CellBlock, PasteLandsFromTheCornerClippedAtTheEdges)
{
    MapBytes bytes; // all zero
    const CellBlock square {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    struct Case {
        Cell corner;
        CellBlock block;
        Selection covered;
        int clipped;
        std::size_t changed;
    };
    // Fuel ends at row 8 and column 8, timing at row 13 and column 14. The square at fuel 7, 7
    // keeps 2 rows of 2 values, so 4 land and 5 are clipped. The uneven block at 2, 6 covers a
    // full rectangle up to 3, 8, yet only its 4 values that fit become edits. The last case writes
    // three zeros over zeros, which leaves one edit.
    const Case cases[] = {
        {{MapTable::Fuel, 0, 0}, square, {MapTable::Fuel, 0, 0, 2, 2}, 0, 9},
        {{MapTable::Fuel, 7, 7}, square, {MapTable::Fuel, 7, 7, 8, 8}, 5, 4},
        {{MapTable::Fuel, 8, 0}, square, {MapTable::Fuel, 8, 0, 8, 2}, 6, 3},
        {{MapTable::Timing, 13, 13}, square, {MapTable::Timing, 13, 13, 13, 14}, 7, 2},
        {{MapTable::Fuel, 2, 6}, CellBlock {{{1}, {2, 3, 4, 5}}}, {MapTable::Fuel, 2, 6, 3, 8}, 1, 4},
        {{MapTable::Fuel, 0, 0}, CellBlock {{{0, 0}, {0, 1}}}, {MapTable::Fuel, 0, 0, 1, 1}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "paste at " << c.corner.row << ", " << c.corner.column);
        PastePlan plan = plan_paste(bytes, c.block, c.corner);
        EXPECT_EQ(plan.covered, c.covered);
        EXPECT_EQ(plan.clipped, c.clipped);
        EXPECT_EQ(plan.step.size(), c.changed) << "only the cells it changes";
        for (const CellEdit& edit : plan.step) {
            EXPECT_TRUE(c.covered.contains(edit.cell));
            // The offset from the corner is the index into the pasted block: for corner 2, 6 the
            // cell 3, 8 reads row 1, column 2, the value 4.
            auto r = std::size_t(edit.cell.row - c.corner.row), col = std::size_t(edit.cell.column - c.corner.column);
            EXPECT_EQ(edit.after, c.block.rows[r][col]);
        }
    }
}

TEST(CellBlock, ACopyIsTabSeparatedHexAndReadsBack)
{
    MapBytes bytes;
    bytes.set({MapTable::Fuel, 1, 1}, 0xAB);
    bytes.set({MapTable::Fuel, 2, 3}, 0x05);
    // Both corners belong to the selection, so this takes 2 rows of 3 columns with the two set
    // bytes at opposite ends.
    CellBlock block = copy_block(bytes, Selection::between({MapTable::Fuel, 1, 1}, {MapTable::Fuel, 2, 3}));
    EXPECT_EQ(block_text(block), "AB\t00\t00\n00\t00\t05\n");
    CellBlock read;
    std::string why;
    ASSERT_TRUE(parse_block_text(block_text(block), read, why));
    EXPECT_EQ(read, block);
}

}
