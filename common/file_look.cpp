// Telling UTF-16 text and raw bytes from plain text by a first line.
#include "file_look.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "text_input.h"

namespace {

// Stricter than the binary test in look_of_first_line: 0x7F and above are not text here, but do
// not make a line binary there.
bool text_byte(unsigned char c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
}

// ASCII text with a NUL after (little-endian) or before (big-endian) each
// character, over the first pairs of the line.
bool utf16_pairs(std::string_view line, std::size_t zero)
{
    // zero is the NUL's index within a pair, 1 for little-endian and 0 for big-endian. The bytes
    // 41 00 42 00 0A make two pairs, and the odd last byte is left out of the loop.
    std::size_t pairs = std::min<std::size_t>(line.size() / 2, 32);
    if (pairs < 2)
        return false;
    for (std::size_t i = 0; i < pairs; ++i) {
        auto first = static_cast<unsigned char>(line[2 * i]);
        auto second = static_cast<unsigned char>(line[2 * i + 1]);
        unsigned char character = zero == 1 ? first : second;
        unsigned char nul = zero == 1 ? second : first;
        // A line of the UTF-16 text ends in the middle of a pair's LF.
        if (nul != 0 || !text_byte(character))
            return i + 1 == pairs && line.size() % 2 == 1;
    }
    return true;
}

}

FileLook look_of_first_line(std::string_view line)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
    // The byte order mark is tested on its own because its bytes, 0xFF and 0xFE, would fail the
    // first pair below.
    if (line.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)))
        return FileLook::Utf16;
    if (utf16_pairs(line, 1) || utf16_pairs(line, 0))
        return FileLook::Utf16;
    // This comes after the UTF-16 tests, since the NULs of such text would count as binary here.
    // Bytes from 0x80 up pass, so UTF-8 stays Text.
    for (char c : line) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && !text_byte(u) && u != '\f' && u != '\v')
            return FileLook::Binary;
    }
    return FileLook::Text;
}

FileLook look_of_file(const char* path)
{
    auto input = std::make_unique<TextInput>();
    if (!open_text_input(*input, path))
        return FileLook::Text;
    auto line = std::make_unique<TextLine>();
    FileLook look = FileLook::Text;
    // Only the first line that is not blank is judged. An empty file, or one of blank lines, keeps
    // the look Text.
    while (read_text_line(*input, *line)) {
        if (!blank_line(line->view())) {
            look = look_of_first_line(line->view());
            break;
        }
    }
    close_text_input(*input);
    return look;
}

std::string look_reason(FileLook look, const char* expected)
{
    switch (look) {
    case FileLook::Utf16:
        return "it is UTF-16 text: save it as ASCII or UTF-8";
    case FileLook::Binary:
        return std::string("it looks like a raw binary image, not ") + expected;
    case FileLook::Text:
        break;
    }
    return {};
}

// An empty line counts as blank, as all_of is true for an empty range. Form feed and vertical tab
// do not count, unlike in is_white_space.
bool blank_line(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}
