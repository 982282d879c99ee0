// Writing the labels.
#include "terminal_labels.h"

#include <algorithm>
#include <array>

#include "braille_render.h"
#include "escape_sequences.h"
#include "fuel_graph.h"
#include "hex_format.h"

namespace {

constexpr char HINT[] = "Enter: back";

std::string at(const LabelSpot& spot, const std::string& text)
{
    return cursor_to(spot.column, spot.row) + text;
}

// One column per character: a character starts at every byte that is not a continuation byte.
bool starts_character(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

int text_columns(const std::string& text)
{
    return int(std::count_if(text.begin(), text.end(), starts_character));
}

}

std::string cut_to_columns(const std::string& text, int columns)
{
    int shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (starts_character(text[i]) && shown++ == columns)
            return text.substr(0, i);
    }
    return text;
}

TitleLines title_lines(const GraphCaption& caption, int columns)
{
    const auto& pieces = caption.pieces;
    constexpr int TITLE = 0, LAST = 1, NOWHERE = -1;
    std::array<int, 3> row {NOWHERE, NOWHERE, NOWHERE};
    std::array<int, 2> used {text_columns(caption.heading), int(sizeof HINT - 1)};
    // Each piece after a separator of two: ": ", "; " or the gap after the hint.
    auto place = [&](std::size_t i, int r) {
        if (used[std::size_t(r)] + 2 + int(pieces[i].size()) > columns)
            return false;
        used[std::size_t(r)] += 2 + int(pieces[i].size());
        row[i] = r;
        return true;
    };
    std::size_t i = 0;
    while (i < pieces.size() && place(i, TITLE))
        ++i;
    // The rest from the last: the counts are what a narrow terminal must not lose.
    for (std::size_t k = pieces.size(); k-- > i;) {
        if (!place(k, LAST))
            place(k, TITLE);
    }
    TitleLines lines {cut_to_columns(caption.heading, columns), HINT};
    const char* separator[] = {": ", "  "};
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (row[k] == NOWHERE)
            continue;
        int r = row[k];
        (r == TITLE ? lines.title : lines.last) += separator[r] + pieces[k];
        separator[r] = "; ";
    }
    return lines;
}

std::string terminal_labels(const LabelLayout& layout, const GraphCaption& caption, int columns, bool coloured)
{
    if (!layout.labelled)
        return {};
    TitleLines lines = title_lines(caption, columns);
    std::string out = at(layout.title, lines.title);
    for (std::size_t i = 0; i < SCALE_VALUES.size(); ++i)
        out += at(layout.scale[i], signed_hex_text(SCALE_VALUES[i]).c_str());
    // Breakpoints where each fits before the next point's; else the indexes.
    bool index_fits = true;
    for (std::size_t j = 0; j + 1 < layout.index.size(); ++j)
        index_fits = index_fits && text_columns(caption.index[j]) < layout.index[j + 1].column - layout.index[j].column;
    for (std::size_t j = 0; j < layout.index.size(); ++j)
        out += at(layout.index[j], index_fits ? caption.index[j] : std::to_string(j));
    for (std::size_t n = 0; n < layout.legend.size(); ++n) {
        // A name a definition made too long for the room at the right: its breakpoint alone.
        int room = columns - layout.legend[n].column;
        std::string name = text_columns(caption.names[n]) <= room ? caption.names[n]
                                                                   : cut_to_columns(caption.short_names[n], room);
        if (coloured)
            name = SCREEN_BACKGROUND + terminal_colour(static_cast<std::uint8_t>(curve_color(int(n)))) + name + PLAIN_TEXT;
        out += at(layout.legend[n], name);
    }
    return out + at(layout.hint, lines.last);
}
