// Wrapping and names.
#include "screen_text.h"

#include "graph_caption.h"

namespace {

// In UTF-8 every byte after a character's first has the form 10xxxxxx.
bool continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Characters, counting a UTF-8 sequence once.
std::size_t shown_length(std::string_view text)
{
    std::size_t n = 0;
    for (char ch : text)
        n += !continuation(static_cast<unsigned char>(ch));
    return n;
}

}

std::vector<std::string> wrap_words(std::string_view text, int width)
{
    std::vector<std::string> lines;
    if (width < 1)
        return lines;
    auto room = static_cast<std::size_t>(width);
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos)
            break;
        std::size_t end = text.find(' ', start);
        std::string_view word = text.substr(start, end == std::string_view::npos ? end : end - start);
        at = start + word.size();
        // The 1 is the blank that joins the word to the line.
        if (!line.empty() && line.size() + 1 + word.size() <= room) {
            line += ' ';
            line += word;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line.clear();
        // Strictly greater, so a rest is always left to start the next line, where later words may
        // join it. At width 5, "ab abcdefgh" gives "ab", "abcde", "fgh".
        while (word.size() > room) {
            lines.emplace_back(word.substr(0, room));
            word.remove_prefix(room);
        }
        line = word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string shown_name(std::string_view text)
{
    // Nor may a name reorder the line it stands in.
    std::string unordered = without_reordering(text);
    // A view into unordered, which must live as long as the loop.
    std::string_view name = unordered;
    std::string shown;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto byte = static_cast<unsigned char>(name[i]);
        // UTF-8 writes the C1 controls as C2 80 to C2 9F; C2 A0 and above are ordinary characters
        // and pass. A C2 at the very end has no second byte to test.
        bool c1 = byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(name[i + 1]) < 0xA0;
        if (byte < 0x20 || byte == 0x7F) {
            shown += '?';
        } else if (c1) {
            shown += '?';
            // Skips the second byte, so the pair becomes one '?'.
            ++i;
        } else {
            shown += name[i];
        }
    }
    return shown;
}

// "/maps/stock.txt" at width 10 keeps its last 7 characters and becomes "...ock.txt". A negative
// width returns the name whole.
std::string fitted_name(std::string_view name, int width)
{
    std::size_t length = shown_length(name);
    if (width < 0 || length <= static_cast<std::size_t>(width))
        return std::string(name);
    // No room for any of the name after the dots; width 0 gives an empty string.
    if (width <= 3)
        return std::string(static_cast<std::size_t>(width), '.');
    std::size_t keep = static_cast<std::size_t>(width) - 3;
    std::size_t start = name.size();
    for (std::size_t kept = 0; start > 0 && kept < keep;) {
        --start;
        // Only a character's first byte counts, so the cut never falls inside a UTF-8 sequence.
        kept += !continuation(static_cast<unsigned char>(name[start]));
    }
    return "..." + std::string(name.substr(start));
}
