// Hexadecimal as every program writes it, in files, reports and on screens:
// upper-case digits, at least two of them; an address as 0x and four.
#pragma once

#include <cstdint>

inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Writes byte's two digits at out and returns the position after them.
constexpr char* put_hex_byte(char* out, std::uint8_t byte)
{
    *out++ = HEX_DIGITS[byte >> 4];
    *out++ = HEX_DIGITS[byte & 0x0F];
    return out;
}

// A number's digits for a %s, so that a line keeps its one format string.
struct HexText {
    char text[12];
    const char* c_str() const { return text; }
};

// value's digits, at least two: "0A", "3C", "1FF".
HexText hex_text(unsigned value);

// A signed value's size in digits, "-" before it when negative: "-3C".
HexText signed_hex_text(int value);

// An address: "0x0FFF".
HexText hex_address_text(unsigned address);
