// The fast path of the HEX loader: well-formed records decoded sixteen digits at a time.
#include "intel_hex_fast.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "hex_scan.h"

#ifdef MAPTOOLS_READ_WITH_SSE2
#include <emmintrin.h>
#endif

namespace {

// 0 to 15 for a hexadecimal digit, 0x10 for any other byte.
constexpr std::array<std::uint8_t, 256> DIGIT_VALUES = [] {
    std::array<std::uint8_t, 256> values {};
    for (int c = 0; c < 256; ++c)
        values[static_cast<std::size_t>(c)] =
            is_hex_digit(static_cast<unsigned char>(c)) ? static_cast<std::uint8_t>(hex_digit_value(static_cast<unsigned char>(c))) : 0x10;
    return values;
}();

// Decodes one pair of hexadecimal digits; false, storing nothing, for anything else.
bool decode_pair(const unsigned char* text, std::uint8_t& out)
{
    unsigned high = DIGIT_VALUES[text[0]], low = DIGIT_VALUES[text[1]];
    if ((high | low) & 0x10)
        return false;
    out = static_cast<std::uint8_t>((high << 4) | low);
    return true;
}

}

bool decode_eight_pairs_portable(const unsigned char* text, std::uint8_t* out)
{
    std::uint8_t bytes[8];
    for (std::size_t i = 0; i < 8; ++i) {
        if (!decode_pair(text + 2 * i, bytes[i]))
            return false;
    }
    std::memcpy(out, bytes, 8);
    return true;
}

#ifdef MAPTOOLS_READ_WITH_SSE2
bool decode_eight_pairs_sse2(const unsigned char* text, std::uint8_t* out)
{
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    // Unsigned x <= limit as min(x, limit) == x.
    __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    if (_mm_movemask_epi8(_mm_or_si128(is_digit, is_letter)) != 0xFFFF)
        return false;
    __m128i value = _mm_or_si128(_mm_and_si128(is_digit, digit),
                                 _mm_andnot_si128(is_digit, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    // Each 16-bit lane holds a pair: the high digit in its low byte.
    __m128i high = _mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0x00FF)), 4);
    __m128i bytes = _mm_packus_epi16(_mm_or_si128(high, _mm_srli_epi16(value, 8)), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    return true;
}
#endif

namespace {

bool decode_eight_pairs(const unsigned char* text, std::uint8_t* out)
{
#ifdef MAPTOOLS_READ_WITH_SSE2
    return decode_eight_pairs_sse2(text, out);
#else
    return decode_eight_pairs_portable(text, out);
#endif
}

// Decodes n pairs of hexadecimal digits at text into out, eight at a time
// (the last eight may overlap the ones before); false at the first group that
// holds anything else. Whatever was stored before then came from pairs of digits.
bool decode_hex_pairs(const unsigned char* text, std::size_t n, std::uint8_t* out)
{
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!decode_pair(text + 2 * i, out[i]))
                return false;
        }
        return true;
    }
    for (std::size_t i = 0;; i += 8) {
        std::size_t at = std::min(i, n - 8);
        if (!decode_eight_pairs(text + 2 * at, out + at))
            return false;
        if (at == n - 8)
            return true;
    }
}

}

bool handle_well_formed_record(std::string_view line, EpromImage& image)
{
    auto text = reinterpret_cast<const unsigned char*>(line.data());
    // The header with the first four data pairs, in one go: byte count, load
    // address high and low, record type, data.
    std::uint8_t head[8];
    if (line.size() < 1 + 16 || text[0] != ':' || !decode_eight_pairs(text + 1, head))
        return false;
    if (head[3] != 0)
        return true;
    unsigned count = head[0];
    unsigned address = (unsigned(head[1]) << 8) | head[2];
    if (FIRST_DATA_CHAR + 2 * count > line.size() || address + count > EPROM_BYTES)
        return false;
    std::uint8_t* out = image.bytes.data() + address;
    std::memcpy(out, head + 4, std::min(count, 4u));
    return count <= 4 || decode_hex_pairs(text + FIRST_DATA_CHAR + 8, count - 4, out + 4);
}

