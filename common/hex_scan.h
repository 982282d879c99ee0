// Character classes and the scanning of hexadecimal fields and map values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Ours, not the locale's: bytes 0x80 to 0xFF belong to no class.
constexpr bool is_white_space(unsigned char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

constexpr bool is_hex_digit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

constexpr int hex_digit_value(unsigned char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

enum class HexFieldStatus {
    Value,
    NoDigit,   // a character that is no hexadecimal digit stood where one was expected
    EndOfText, // the text ended where a digit was expected
};

struct HexField {
    std::int16_t value;
    std::size_t next; // position after what the scan consumed
    HexFieldStatus status;
};

// A field holds at most this many digits: four fill the 16-bit value.
constexpr int MAX_FIELD_DIGITS = 4;

// One number of at most width digits (2 or 4; more count as 4) from position pos: leading
// white space, an optional sign that takes one digit's room, an optional 0x
// that takes none. A NUL byte, like the end of text, ends the text; a
// position past the end finds the end of text.
HexField scan_hex_field(std::string_view text, std::size_t pos, int width);

// A whole word as one field: an optional 0x, then at most width digits (2 or
// 4) and nothing else; no white space before them and no sign, which are the
// caller's to allow. For what is typed or pasted: an amount, a byte, an address.
std::optional<int> scan_hex_word(std::string_view word, int width);

// Scans up to slots.size() two-digit values of a map text line into slots and
// returns their count; -1 instead of 0 when the line ends before any value.
// Slots from the count on are left as they were.
int scan_map_values(std::string_view line, std::span<std::int16_t> slots);

// Where a scanned value was written in its line: [begin, end), sign and 0x included.
struct FieldSpan {
    std::size_t begin;
    std::size_t end;
};

// scan_map_values that also gives each value's span; the same scan, of at
// most as many values as both slots and spans hold.
int scan_map_fields(std::string_view line, std::span<std::int16_t> slots, std::span<FieldSpan> spans);
