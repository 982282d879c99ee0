// Formatting the two tables as map text.
#include "map_text_writer.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "hex_format.h"
#include "intel_hex.h"

namespace {

// Builds the map text of an image in memory and returns it as a string or writes it to a stream.
// TextBuffer appends in the order of the file: this note if the lower quarters differ, the timing
// table, an empty line, the fuel table. Each line passes through line(), which adds the line end.
constexpr std::string_view QUARTERS_NOTE =
    "Note: the lower three quarters of this image differ from the top one; a merge replaces them.";

// Large enough for the headings, the note and 23 rows of at most 15 values.
constexpr std::size_t MAP_TEXT_CHARS = 1024 + (TIMING_ROWS + FUEL_ROWS) * (TIMING_COLUMNS * 3 + 2);

// Only the first used characters hold text, the rest is never set. The appends rely on
// MAP_TEXT_CHARS being large enough, so a longer heading or another table has to be counted there.
struct TextBuffer {
    std::array<char, MAP_TEXT_CHARS> chars;
    std::size_t used = 0;

    void line(std::string_view text)
    {
        std::memcpy(chars.data() + used, text.data(), text.size());
        used += text.size();
        std::memcpy(chars.data() + used, LINE_END.data(), LINE_END.size());
        used += LINE_END.size();
    }

    void row(const std::uint8_t* values, int count)
    {
        // Sized for the widest row: 15 values take 30 digits and 14 spaces. count must not exceed
        // TIMING_COLUMNS.
        char text[TIMING_COLUMNS * 3];
        std::size_t n = 0;
        for (int c = 0; c < count; ++c) {
            if (c > 0)
                text[n++] = ' ';
            // put_hex_byte returns the position after what it wrote, which gives the new length.
            n = static_cast<std::size_t>(put_hex_byte(text + n, values[c]) - text);
        }
        line({text, n});
    }

    // The table's heading, then its rows as the image holds them.
    void table(const EpromImage& image, MapTable id)
    {
        char heading[64];
        int n = std::snprintf(heading, sizeof heading, "%s table: %d rows of %d values from %s", table_title(id),
                              table_rows(id), table_columns(id),
                              hex_address_text(unsigned(table_span(id).first)).c_str());
        line({heading, static_cast<std::size_t>(n)});
        for (int r = 0; r < table_rows(id); ++r)
            row(image.bytes.data() + cell_address({id, r, 0}), table_columns(id));
    }
};

}

std::string map_text(const EpromImage& image)
{
    TextBuffer text;
    if (lower_quarters_differ(image))
        text.line(QUARTERS_NOTE);
    text.table(image, MapTable::Timing);
    text.line("");
    text.table(image, MapTable::Fuel);
    return std::string(text.chars.data(), text.used);
}

bool write_map_text(const EpromImage& image, std::FILE* out)
{
    std::string text = map_text(image);
    // A short write counts as a failure too.
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}
