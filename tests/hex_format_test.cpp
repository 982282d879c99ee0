// Hexadecimal as the programs write it.
#include "hex_format.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

// Values are padded to two digits and addresses to four, but longer ones are never cut. A negative
// number is a minus sign and its magnitude; for INT_MIN that magnitude, 0x80000000, does not fit
// an int.
TEST(HexFormat, NumbersBytesAndAddresses)
{
    const struct {
        std::string written;
        std::string expected;
    } cases[] = {
        {hex_text(0).c_str(), "00"},
        {hex_text(0x0A).c_str(), "0A"},
        {hex_text(0xFF).c_str(), "FF"},
        {hex_text(0x1FF).c_str(), "1FF"},
        {hex_text(UINT_MAX).c_str(), "FFFFFFFF"},
        {signed_hex_text(0).c_str(), "00"},
        {signed_hex_text(0x3C).c_str(), "3C"},
        {signed_hex_text(-0x3C).c_str(), "-3C"},
        {signed_hex_text(-1).c_str(), "-01"},
        {signed_hex_text(INT_MIN).c_str(), "-80000000"},
        {hex_address_text(0).c_str(), "0x0000"},
        {hex_address_text(0xFFF).c_str(), "0x0FFF"},
        {hex_address_text(0x12345).c_str(), "0x12345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, c.expected);

    char bytes[4] = {};
    // Each call returns the position just past its two digits, which lets calls be chained.
    EXPECT_EQ(put_hex_byte(put_hex_byte(bytes, 0x0F), 0xA0), bytes + 4);
    // The four digits fill the array with no room for a terminator, so the length is given.
    EXPECT_EQ(std::string(bytes, 4), "0FA0");
}
