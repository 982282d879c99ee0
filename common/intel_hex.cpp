// Intel HEX records: the loader's record layout and the writer's.
#include "intel_hex.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fatal_error.h"
#include "hex_scan.h"

namespace {

constexpr std::size_t FIRST_DATA_CHAR = 9;
constexpr const char* HEX_DIGITS = "0123456789ABCDEF";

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

#if defined(__SSE2__)
// Decodes the 8 pairs of hexadecimal digits at text into out; false, storing
// nothing, when any of the 16 characters is no hexadecimal digit.
bool decode_eight_pairs(const unsigned char* text, std::uint8_t* out)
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
#else
bool decode_eight_pairs(const unsigned char* text, std::uint8_t* out)
{
    std::uint8_t bytes[8];
    for (std::size_t i = 0; i < 8; ++i) {
        if (!decode_pair(text + 2 * i, bytes[i]))
            return false;
    }
    std::memcpy(out, bytes, 8);
    return true;
}
#endif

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

// The common well-formed record, decoded straight: true when the line's
// header and data positions are all hexadecimal digits and its bytes lie in
// the image. Any other line is left to the general rules, which store the
// same byte for every pair of digits this may have stored already.
bool load_plain_record(std::string_view line, EpromImage& image)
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

bool has_value(const HexField& field)
{
    return field.status == HexFieldStatus::Value;
}

char* put_byte(char* out, std::uint8_t byte)
{
    *out++ = HEX_DIGITS[byte >> 4];
    *out++ = HEX_DIGITS[byte & 0x0F];
    return out;
}

char* put_text(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

std::uint8_t record_checksum(std::size_t address, const std::uint8_t* data)
{
    std::size_t sum = RECORD_DATA_BYTES + (address >> 8) + (address & 0xFF);
    for (std::size_t i = 0; i < RECORD_DATA_BYTES; ++i)
        sum += data[i];
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

char* put_data_record(char* out, std::size_t address, const std::uint8_t* data)
{
    *out++ = ':';
    out = put_byte(out, RECORD_DATA_BYTES);                      // byte count
    out = put_byte(out, static_cast<std::uint8_t>(address >> 8)); // load address, high byte first
    out = put_byte(out, static_cast<std::uint8_t>(address));
    out = put_byte(out, 0x00);                                   // record type: data
    for (std::size_t i = 0; i < RECORD_DATA_BYTES; ++i)
        out = put_byte(out, data[i]);
    out = put_byte(out, record_checksum(address, data));
    return put_text(out, LINE_END);
}

LoadFailure load_record_by_rules(std::string_view line, EpromImage& image)
{
    if (line.empty() || line[0] != ':')
        return {};
    HexField count = scan_hex_field(line, 1, 2);
    if (!has_value(count))
        return {};
    HexField address = scan_hex_field(line, count.next, 4);
    if (!has_value(address))
        return {};
    HexField type = scan_hex_field(line, address.next, 2);
    if (!has_value(type) || type.value != 0)
        return {};

    auto byte_count = static_cast<std::uint16_t>(count.value);
    auto base = static_cast<std::uint16_t>(address.value);
    for (std::uint32_t i = 0; i < byte_count; ++i) {
        // Data positions are fixed, wherever the header scan ended.
        HexField byte = scan_hex_field(line, FIRST_DATA_CHAR + 2 * i, 2);
        if (!has_value(byte))
            return {SuiteFailure::OutOfRange, "Invalid value in hex file"};
        auto at = static_cast<std::uint16_t>(base + i);
        if (at >= EPROM_BYTES)
            return {SuiteFailure::OutOfRange, "Address out of range in hex file"};
        image.bytes[at] = static_cast<std::uint8_t>(byte.value);
    }
    return {};
}

}

void load_hex_record(std::string_view line, EpromImage& image)
{
    if (!load_plain_record(line, image))
        load_hex_record_by_rules(line, image);
}

void load_hex_record_by_rules(std::string_view line, EpromImage& image)
{
    fatal_error_if(load_record_by_rules(line, image));
}

void load_intel_hex(TextInput& input, EpromImage& image)
{
    fatal_error_if(try_load_intel_hex(input, image));
}

LoadFailure try_load_hex_record(std::string_view line, EpromImage& image)
{
    if (load_plain_record(line, image))
        return {};
    return load_record_by_rules(line, image);
}

LoadFailure try_load_intel_hex(TextInput& input, EpromImage& image)
{
    TextLine line;
    while (read_text_line(input, line)) {
        LoadFailure failure = try_load_hex_record(line.view(), image);
        if (failure.failed())
            return failure;
    }
    if (input.read_error != 0)
        return LoadFailure::host(input.read_error, "Could not read input hex file");
    return {};
}

std::size_t format_intel_hex(const EpromImage& image, char (&text)[HEX_FILE_CHARS])
{
    char* out = text;
    for (std::size_t address = 0; address < EPROM_BYTES; address += RECORD_DATA_BYTES)
        out = put_data_record(out, address, image.bytes.data() + address);
    out = put_text(out, END_OF_FILE_RECORD);
    out = put_text(out, LINE_END);
    return static_cast<std::size_t>(out - text);
}

bool write_intel_hex(const EpromImage& image, std::FILE* out)
{
    char text[HEX_FILE_CHARS];
    std::size_t length = format_intel_hex(image, text);
    return std::fwrite(text, 1, length, out) == length;
}
