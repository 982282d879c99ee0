// Writing the labels.
#include "terminal_labels.h"

#include <algorithm>

#include "braille_picture.h"
#include "fuel_graph.h"

namespace {

constexpr char HINT[] = "Enter: back";

std::string at(const LabelSpot& spot, const std::string& text)
{
    return "\x1b[" + std::to_string(spot.row + 1) + ";" + std::to_string(spot.column + 1) + "H" + text;
}

}

std::string cut_to_columns(const std::string& text, int columns)
{
    int shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && shown++ == columns)
            return text.substr(0, i);
    }
    return text;
}

namespace {

// The title within columns, ending with a whole piece of its details; a
// heading too long for them is cut where the terminal ends.
std::string cut_title(const GraphCaption& caption, int columns)
{
    const std::string& title = caption.title;
    std::size_t fits = cut_to_columns(title, columns).size();
    std::size_t details = caption.heading.size() + 2; // after "heading: "
    if (fits == title.size() || fits + 2 < details)
        return title.substr(0, fits);
    // A piece cut short could read as another value ("-0F to F"): end at the last whole one.
    for (std::size_t end = std::min(fits, title.size() - 2); end > details; --end) {
        if (title.compare(end, 2, "; ") == 0 || title.compare(end, 2, ", ") == 0)
            return title.substr(0, end);
    }
    return title.substr(0, details - 2);
}

}

std::string terminal_labels(const LabelLayout& layout, const GraphCaption& caption, int columns, bool coloured)
{
    if (!layout.labelled)
        return {};
    std::string out = at(layout.title, cut_title(caption, columns));
    for (std::size_t i = 0; i < SCALE_VALUES.size(); ++i)
        out += at(layout.scale[i], hex_value(SCALE_VALUES[i]));
    for (std::size_t j = 0; j < layout.index.size(); ++j)
        out += at(layout.index[j], std::to_string(j));
    for (std::size_t n = 0; n < layout.legend.size(); ++n) {
        std::string name = caption.names[n];
        if (coloured)
            name = SCREEN_BACKGROUND + terminal_colour(static_cast<std::uint8_t>(curve_color(int(n)))) + name + "\x1b[m";
        out += at(layout.legend[n], name);
    }
    return out + at(layout.hint, HINT);
}
