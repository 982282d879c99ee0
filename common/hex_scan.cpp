// scan_hex_field and scan_map_values.
#include "hex_scan.h"

#include <algorithm>

namespace {

// The character at pos, or -1 at the end of the text or a NUL byte.
int char_at(std::string_view text, std::size_t pos)
{
    if (pos >= text.size() || text[pos] == '\0')
        return -1;
    return static_cast<unsigned char>(text[pos]);
}

HexField no_value(std::string_view text, std::size_t pos)
{
    HexFieldStatus status = char_at(text, pos) < 0 ? HexFieldStatus::EndOfText : HexFieldStatus::NoDigit;
    return {0, pos, status};
}

// Past the white space at pos: where a field's sign, 0x or first digit stands.
std::size_t skip_white_space(std::string_view text, std::size_t pos)
{
    int c = char_at(text, pos);
    while (c >= 0 && is_white_space(static_cast<unsigned char>(c)))
        c = char_at(text, ++pos);
    return pos;
}

}

HexField scan_hex_field(std::string_view text, std::size_t pos, int width)
{
    pos = skip_white_space(text, pos);
    int c = char_at(text, pos);

    int room = std::min(width, MAX_FIELD_DIGITS);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        --room;
        c = char_at(text, ++pos);
    }
    if (c == '0') {
        int after = char_at(text, pos + 1);
        if (after == 'x' || after == 'X') {
            pos += 2;
            c = char_at(text, pos);
        }
    }

    int value = 0;
    int digits = 0;
    while (room > 0 && c >= 0 && is_hex_digit(static_cast<unsigned char>(c))) {
        value = value * 16 + hex_digit_value(static_cast<unsigned char>(c));
        ++digits;
        --room;
        // Once room is used up the next character is not looked at: it may begin the next field.
        if (room > 0)
            c = char_at(text, pos + 1);
        ++pos;
    }
    if (digits == 0)
        return no_value(text, pos);
    if (negative)
        value = -value;
    return {static_cast<std::int16_t>(value), pos, HexFieldStatus::Value};
}

std::optional<int> scan_hex_word(std::string_view word, int width)
{
    if (word.empty() || is_white_space(static_cast<unsigned char>(word[0])) || word[0] == '+' || word[0] == '-')
        return std::nullopt;
    HexField field = scan_hex_field(word, 0, width);
    if (field.status != HexFieldStatus::Value || field.next != word.size())
        return std::nullopt;
    // Four digits fill 16 bits: read them without a sign.
    return static_cast<std::uint16_t>(field.value);
}

namespace {

// The one value-list scan; Spans says whether the fields' places are wanted.
template <bool Spans>
int scan_values(std::string_view line, std::span<std::int16_t> slots, FieldSpan* spans)
{
    std::size_t pos = 0;
    int count = 0;
    while (static_cast<std::size_t>(count) < slots.size()) {
        HexField field = scan_hex_field(line, pos, 2);
        if (field.status != HexFieldStatus::Value) {
            if (count == 0 && field.status == HexFieldStatus::EndOfText)
                return -1;
            break;
        }
        // The field began where scan_hex_field's own skip of white space ended.
        if constexpr (Spans)
            spans[count] = {skip_white_space(line, pos), field.next};
        slots[static_cast<std::size_t>(count++)] = field.value;
        pos = field.next;
    }
    return count;
}

}

int scan_map_values(std::string_view line, std::span<std::int16_t> slots)
{
    return scan_values<false>(line, slots, nullptr);
}

int scan_map_fields(std::string_view line, std::span<std::int16_t> slots, std::span<FieldSpan> spans)
{
    return scan_values<true>(line, slots.first(std::min(slots.size(), spans.size())), spans.data());
}
