/*
 * Checks a tolerant hexadecimal scanner from its character classes up to whole lines. One table of
 * lines drives both the scan for values and the scan that also reports where each value stands, so
 * the two are held to the same results. A second table covers the single field, which returns a
 * status, a value and the position to go on from. The strict scan for one whole word is tested
 * last, because it refuses much of what the field scan accepts.
 */
#include "hex_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(CharacterClasses, EveryByte)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int i = 0; i < 256; ++i) {
        auto c = static_cast<unsigned char>(i);
        bool white = i == ' ' || i == '\t' || i == '\n' || i == '\v' || i == '\f' || i == '\r';
        bool hex = (i >= '0' && i <= '9') || (i >= 'A' && i <= 'F') || (i >= 'a' && i <= 'f');
        EXPECT_EQ(is_white_space(c), white) << "byte " << i;
        EXPECT_EQ(is_hex_digit(c), hex) << "byte " << i;
    }
}

// One line and what scanning it must give. A count of -1 means the text ended before any value; 0
// means a character that is no digit stood where the first value was due.
struct MapLineCase {
    std::string line;
    int count;        // with max_count 16
    std::vector<int> values;
    // The smaller array only cuts the scan short: a line with 15 values gives 10 here, and -1 and
    // 0 stay as they are.
    int viewer_count; // with max_count 10
};

// A value takes at most two characters, and a sign uses up one of them: "-05" is read as "-0" and
// then "5", giving 0 and 5. The scan ends at the first character that cannot begin a value, so
// "Fuel" yields F and stops at the u, while "Bad" yields BA and D. A lone "-" runs into the end of
// the text and gives -1, but "-" before a newline gives 0.
const MapLineCase map_line_cases[] = {
    // rows
    {"01 02 03 04 05 06 07 08 09\n", 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
    {"1 2 3 4 5 6 7 8 9\n", 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
    {"010203040506070809\n", 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
    {"a b c d e f 0a 0B fF\n", 9, {10, 11, 12, 13, 14, 15, 10, 11, 255}, 9},
    {"01 11 21 31 41 51 61 71 81 91 A1 B1 C1 D1 E1 ; note\n", 15,
     {0x01, 0x11, 0x21, 0x31, 0x41, 0x51, 0x61, 0x71, 0x81, 0x91, 0xA1, 0xB1, 0xC1, 0xD1, 0xE1}, 10},
    {"01 02 03 04 05 06 07 08 09 ; Fuel\n", 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
    {"10 20 30 40 50 60 70 80 90\n", 9, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90}, 9},

    // a word that starts with a hexadecimal letter adds a value
    {"01 02 03 04 05 06 07 08 09 Fuel\n", 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 15}, 10},
    {"10 20 30 40 50 60 70 80 Fuel\n", 9, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 15}, 9},
    {"Fuel map\n", 1, {15}, 1},
    {"A/F ratio\n", 1, {10}, 1},
    {"Bad\n", 2, {0xBA, 0x0D}, 2},
    {"Timing\n", 0, {}, 0},
    {"RPM 800 900\n", 0, {}, 0},
    {"1: 01 02\n", 1, {1}, 1},

    // text ends before any value
    {"\n", -1, {}, -1},
    {" \t \n", -1, {}, -1},
    {"", -1, {}, -1},
    {"-", -1, {}, -1},
    {"0x", -1, {}, -1},

    // digit pairs need no separator
    {"123\n", 2, {0x12, 3}, 2},
    {"FF 100\n", 3, {255, 0x10, 0}, 3},
    {"01,02,03\n", 1, {1}, 1},

    // a sign leaves room for one digit
    {"-10\n", 2, {-1, 0}, 2},
    {"+F -F\n", 2, {15, -15}, 2},
    {"- 5\n", 0, {}, 0},
    {"-05\n", 2, {0, 5}, 2},
    {"-\n", 0, {}, 0},

    // 0x costs no room
    {"0x1F 0X2e\n", 2, {0x1F, 0x2E}, 2},
    {"0x123\n", 2, {0x12, 3}, 2},
    {"0x\n", 0, {}, 0},

    // separators and stoppers
    {"1\t2\r3\v4\f5\n", 5, {1, 2, 3, 4, 5}, 5},
    {"1 2 \x80 3\n", 2, {1, 2}, 2},
    {std::string("1 2\0 3 4\n", 9), 2, {1, 2}, 2},
    {"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11\n", 16,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 10},
};

TEST(ScanMapValues, LineTable)
{
    for (const MapLineCase& c : map_line_cases) {
        SCOPED_TRACE("scan_map_values(\"" + c.line + "\", 16)");
        std::array<std::int16_t, 16> slots;
        // No expected value equals 0x7777, so a slot still holding it was not written.
        slots.fill(0x7777);
        int count = scan_map_values(c.line, slots);
        // A wrong count ends the test here, since the slot comparisons below would mean little.
        ASSERT_EQ(count, c.count);
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(slots[i], c.values[i]) << "slot " << i;
        // For a count of 0 or -1 the value list is empty, so this checks that the whole array was
        // left alone.
        for (std::size_t i = c.values.size(); i < slots.size(); ++i)
            EXPECT_EQ(slots[i], 0x7777) << "slot " << i << " must stay unwritten";

        std::array<std::int16_t, 10> viewer_slots;
        EXPECT_EQ(scan_map_values(c.line, viewer_slots), c.viewer_count) << "with 10 slots";
    }
}

// One call and its result. The width counts a sign but neither leading white space nor a 0x
// prefix; next is the position from which a following scan would go on, also when no value was
// found.
struct HexFieldCase {
    const char* text;
    std::size_t pos;
    int width;
    HexFieldStatus status;
    int value;
    std::size_t next;
};

// In "-FFF0" with width 4 the sign leaves room for three digits, so the value is -0xFFF and next
// is 4. In "0x12345" the prefix is free, so four digits are read and next is 6. After a failure
// next stands behind what was passed over: 1 for "- 5", 2 for "0xg", 3 for a text of white space
// alone.
const HexFieldCase hex_field_cases[] = {
    // width 4, as in a load address
    {"1234", 0, 4, HexFieldStatus::Value, 0x1234, 4},
    {"FFFF", 0, 4, HexFieldStatus::Value, -1, 4},  // the low 16 bits, held signed
    {"12345", 0, 4, HexFieldStatus::Value, 0x1234, 4},
    {"-FFF0", 0, 4, HexFieldStatus::Value, -0xFFF, 4},
    {" \t0abc", 0, 4, HexFieldStatus::Value, 0xABC, 6},
    {"0x12345", 0, 4, HexFieldStatus::Value, 0x1234, 6},
    // a wider field takes four digits: no more fit the value
    {"123456789", 0, 8, HexFieldStatus::Value, 0x1234, 4},
    {"FFFFFFFFFFFF", 0, 12, HexFieldStatus::Value, -1, 4},
    {"12", 0, 0, HexFieldStatus::NoDigit, 0, 0},

    // width 2 from a position
    {":10", 1, 2, HexFieldStatus::Value, 0x10, 3},
    {"7G", 0, 2, HexFieldStatus::Value, 7, 1},
    {"G7", 0, 2, HexFieldStatus::NoDigit, 0, 0},
    {"ab", 5, 2, HexFieldStatus::EndOfText, 0, 5},   // past the end of the text
    {"  \n", 0, 2, HexFieldStatus::EndOfText, 0, 3},
    {"- 5", 0, 2, HexFieldStatus::NoDigit, 0, 1},
    {"-", 0, 2, HexFieldStatus::EndOfText, 0, 1},
    {"0x", 0, 2, HexFieldStatus::EndOfText, 0, 2},
    {"0xg", 0, 2, HexFieldStatus::NoDigit, 0, 2},
    {"0", 0, 2, HexFieldStatus::Value, 0, 1},
};

TEST(ScanHexField, Cases)
{
    for (const HexFieldCase& c : hex_field_cases) {
        SCOPED_TRACE(std::string("scan_hex_field(\"") + c.text + "\", " + std::to_string(c.pos) + ", " +
                     std::to_string(c.width) + ")");
        HexField field = scan_hex_field(c.text, c.pos, c.width);
        EXPECT_EQ(field.status, c.status);
        EXPECT_EQ(field.next, c.next);
        // The value is compared only when the status says there is one; the other cases make no
        // demand on it.
        if (c.status == HexFieldStatus::Value) {
            EXPECT_EQ(field.value, c.value);
        }
    }
}

TEST(ScanHexField, NulEndsTheTextAtItsPlace)
{
    // The literal is split because "\023" would be read as one octal escape. The explicit length
    // keeps the text from ending at the NUL.
    std::string text("1\0" "23", 4);
    // Starting on the NUL counts as the end of the text, yet a scan started behind it still reads
    // the 23.
    EXPECT_EQ(scan_hex_field(text, 1, 2).status, HexFieldStatus::EndOfText);
    HexField after = scan_hex_field(text, 2, 2);
    EXPECT_EQ(after.status, HexFieldStatus::Value);
    EXPECT_EQ(after.value, 0x23);
}

TEST(ScanMapFields, SameScanWithEachValuesPlace)
{
    for (const MapLineCase& c : map_line_cases) {
        SCOPED_TRACE("scan_map_fields(\"" + c.line + "\", 16)");
        std::array<std::int16_t, 16> values;
        std::array<std::int16_t, 16> slots;
        std::array<FieldSpan, 16> spans;
        int count = scan_map_fields(c.line, slots, spans);
        ASSERT_EQ(count, scan_map_values(c.line, std::span(values)));
        // Where the previous value ended; the gap from here to the next value is checked.
        std::size_t end = 0;
        // A count of -1 must become 0 before the cast, or it would turn into a huge unsigned
        // bound.
        for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(count, 0)); ++i) {
            EXPECT_EQ(slots[i], values[i]);
            // Only white space stands before a value; the value's text alone scans to it.
            for (std::size_t p = end; p < spans[i].begin; ++p)
                EXPECT_TRUE(is_white_space(static_cast<unsigned char>(c.line[p]))) << "value " << i;
            std::string alone = c.line.substr(spans[i].begin, spans[i].end - spans[i].begin);
            HexField field = scan_hex_field(alone, 0, 2);
            EXPECT_EQ(field.value, values[i]);
            // The span must hold the value exactly: a trailing blank or a digit of the next value
            // would leave next short of the end.
            EXPECT_EQ(field.next, alone.size());
            end = spans[i].end;
        }
    }
}

TEST(ScanMapFields, WrittenForms)
{
    // A span includes the sign or 0x prefix of its value. In "5-3" the minus ends the first field
    // and opens the second, and in "123" the width of two splits off the 3.
    const struct {
        std::string line;
        std::vector<std::string> fields;
    } cases[] = {
        {"  -1 0x0a 0A0B +F\t123 ; note\n", {"-1", "0x0a", "0A", "0B", "+F", "12", "3"}},
        {"5-3 0x5-3 -10\r\n", {"5", "-3", "0x5", "-3", "-1", "0"}},
        {"\r7\v8 0X123", {"7", "8", "0X12", "3"}},
    };
    for (const auto& c : cases) {
        std::array<std::int16_t, 16> slots;
        std::array<FieldSpan, 16> spans;
        int count = scan_map_fields(c.line, slots, spans);
        std::vector<std::string> fields;
        for (int i = 0; i < count; ++i)
            fields.push_back(c.line.substr(spans[static_cast<std::size_t>(i)].begin,
                                           spans[static_cast<std::size_t>(i)].end - spans[static_cast<std::size_t>(i)].begin));
        EXPECT_EQ(fields, c.fields) << c.line;
    }
}

// What is typed or pasted is one word: the field's leeway (white space, a
// sign) is refused, and so is anything after the digits.
TEST(ScanHexWord, WholeWordAlone)
{
    using namespace std::string_literals;
    // An empty optional means the word is refused. "100" at width 2 is refused as a whole, not
    // split into 10 and 0. "FFFF" gives 0xFFFF here, while scan_hex_field gives -1 for it. The s
    // suffix on "5\0" keeps the NUL in the word, so it counts as a character after the digits.
    const struct {
        std::string word;
        int width;
        std::optional<int> value;
    } cases[] = {
        {"5", 2, 5},          {"0A", 2, 10},        {"ff", 2, 255},       {"0x3c", 2, 60},
        {"0X3C", 2, 60},      {"0x0EB9", 4, 0xEB9}, {"FFFF", 4, 0xFFFF},  {"100", 2, {}},
        {"0x00EB9", 4, {}},   {"", 2, {}},          {"0x", 2, {}},        {" 5", 2, {}},
        {"5 ", 2, {}},        {"\t5", 2, {}},       {"-5", 2, {}},        {"+5", 2, {}},
        {"0x-5", 2, {}},      {"5\0"s, 2, {}},      {"G", 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.word + "\"");
        EXPECT_EQ(scan_hex_word(c.word, c.width), c.value);
    }
}
