#include "hex_format.h"

namespace {

// The digits of value, min_digits at least, at out; returns the end.
char* put_hex(char* out, unsigned value, int min_digits)
{
    char reversed[8];
    int count = 0;
    do {
        reversed[count++] = HEX_DIGITS[value & 0x0F];
        value >>= 4;
    } while (value != 0);
    while (count < min_digits)
        reversed[count++] = '0';
    while (count > 0)
        *out++ = reversed[--count];
    return out;
}

}

HexText hex_text(unsigned value)
{
    HexText hex;
    *put_hex(hex.text, value, 2) = '\0';
    return hex;
}

HexText signed_hex_text(int value)
{
    HexText hex;
    char* out = hex.text;
    if (value < 0)
        *out++ = '-';
    // Through unsigned, so the most negative int has a size too.
    unsigned size = value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    *put_hex(out, size, 2) = '\0';
    return hex;
}

HexText hex_address_text(unsigned address)
{
    HexText hex;
    hex.text[0] = '0';
    hex.text[1] = 'x';
    *put_hex(hex.text + 2, address, 4) = '\0';
    return hex;
}
