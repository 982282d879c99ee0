// The SSE2 and the portable reading paths, held to each other and to what
// they must give, in one binary: hosts without SSE2 run the portable ones.
#include <array>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "intel_hex_fast.h"
#include "text_input.h"

namespace {

bool is_line_break(char c)
{
    return c == '\n' || c == '\r' || c == CTRL_Z;
}

// The 32 bytes past n are padding, which the SSE2 search may read.
std::size_t expected_line_break(const std::string& bytes, std::size_t n)
{
    std::size_t i = 0;
    while (i < n && !is_line_break(bytes[i]))
        ++i;
    return i;
}

}

// Every byte value at every place, inside the n bytes and in the padding
// after them, among bytes that are no line break.
TEST(ReadPaths, LineBreakSearchFindsTheFirstBreakAlike)
{
    for (std::size_t n = 0; n <= 70; ++n) {
        std::string bytes(n + BLOCK_PADDING, 'x');
        for (std::size_t at = 0; at < n + BLOCK_PADDING; ++at) {
            for (int b = 0; b < 256; ++b) {
                bytes[at] = static_cast<char>(b);
                std::size_t expected = expected_line_break(bytes, n);
                ASSERT_EQ(find_line_break_portable(bytes.data(), n), expected) << "n " << n << ", byte " << b << " at " << at;
#ifdef MAPTOOLS_READ_WITH_SSE2
                ASSERT_EQ(find_line_break_sse2(bytes.data(), n), expected) << "n " << n << ", byte " << b << " at " << at;
#endif
            }
            bytes[at] = 'x';
        }
    }
}

TEST(ReadPaths, LineBreakSearchOnRandomBlocks)
{
    std::mt19937 random(18);
    for (int round = 0; round < 2000; ++round) {
        std::size_t n = random() % 600;
        std::string bytes(n + BLOCK_PADDING, '\0');
        // Breaks are rare in some blocks and everywhere in others.
        auto rarity = 1 + random() % 500;
        for (char& c : bytes) {
            c = static_cast<char>(random());
            while (is_line_break(c) && random() % rarity != 0)
                c = static_cast<char>(random());
        }
        std::size_t expected = expected_line_break(bytes, n);
        ASSERT_EQ(find_line_break_portable(bytes.data(), n), expected) << "round " << round;
#ifdef MAPTOOLS_READ_WITH_SSE2
        ASSERT_EQ(find_line_break_sse2(bytes.data(), n), expected) << "round " << round;
#endif
    }
}

namespace {

int digit_value(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

using Pairs = std::array<unsigned char, 16>;
using Bytes = std::array<std::uint8_t, 8>;

// What decoding must give: every byte when all 16 are digits; else false,
// and out untouched.
void expect_decoded_alike(const Pairs& text, const std::string& where)
{
    bool digits = true;
    Bytes expected {};
    for (std::size_t i = 0; i < 8; ++i) {
        int high = digit_value(text[2 * i]), low = digit_value(text[2 * i + 1]);
        digits = digits && high >= 0 && low >= 0;
        expected[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    const Bytes untouched = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
    using Decoder = bool (*)(const unsigned char*, std::uint8_t*);
    std::pair<const char*, Decoder> decoders[] = {
        {"portable", decode_eight_pairs_portable},
#ifdef MAPTOOLS_READ_WITH_SSE2
        {"SSE2", decode_eight_pairs_sse2},
#endif
    };
    for (auto [name, decode] : decoders) {
        Bytes out = untouched;
        ASSERT_EQ(decode(text.data(), out.data()), digits) << name << ": " << where;
        ASSERT_EQ(out, digits ? expected : untouched) << name << ": " << where;
    }
}

}

// Each byte value in each of the 16 places, the others digits of both cases.
TEST(ReadPaths, PairDecodersAgreeOnEveryByteInEveryPlace)
{
    const char digits[] = "0123456789abcdefABCDEF";
    std::mt19937 random(7);
    for (std::size_t at = 0; at < 16; ++at) {
        for (int b = 0; b < 256; ++b) {
            Pairs text;
            for (unsigned char& c : text)
                c = static_cast<unsigned char>(digits[random() % 22]);
            text[at] = static_cast<unsigned char>(b);
            expect_decoded_alike(text, "byte " + std::to_string(b) + " at " + std::to_string(at));
        }
    }
}

TEST(ReadPaths, PairDecodersAgreeOnRandomText)
{
    // Mostly digits, so that most groups decode.
    const char near[] = "0123456789abcdefABCDEF/:@G`g \x80\xff";
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        Pairs text;
        bool all_digits = round % 2 == 0;
        for (unsigned char& c : text)
            c = static_cast<unsigned char>(near[random() % (all_digits ? 22 : sizeof near - 1)]);
        expect_decoded_alike(text, "round " + std::to_string(round));
    }
}
