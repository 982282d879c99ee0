// Building the title line and the curve names.
#include "graph_caption.h"

#include <algorithm>

#include "hex_format.h"

namespace {

// Characters shown as '?' although printable: those XML forbids (U+FFFE,
// U+FFFF) and the bidirectional controls, which would reorder what follows.
bool shown_as_mark(unsigned code)
{
    return code == 0xFFFE || code == 0xFFFF || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// The length of the UTF-8 character at text[i] of U+00A0 or above, 0 if none.
std::size_t utf8_length(std::string_view text, std::size_t i)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    // Bytes 0x80 to 0xC1 cannot start a well-formed character and give 0. Leads from 0xF5 up come
    // out as 3 here, so the next test has to refuse them by value.
    std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead >= 0xF5 || i + length > text.size())
        return 0;
    // Keeps the lead's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07 for four. E2 82
    // AC starts as 2, becomes 0x82, then 0x20AC.
    unsigned code = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // Indexed by length. A smaller code is an overlong form or, with two bytes, a control: C2 85
    // decodes to 0x85, below 0xA0, and is refused.
    static constexpr unsigned SMALLEST[] = {0, 0, 0xA0, 0x800, 0x10000};
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < SMALLEST[length] || code > 0x10FFFF || surrogate || shown_as_mark(code) ? 0 : length;
}

// The length of a well-formed character shown_as_mark at text[i], 0 if none.
std::size_t marked_length(std::string_view text, std::size_t i)
{
    // The lambda below reads up to two bytes past i, so three must remain.
    if (i + 3 > text.size())
        return 0;
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    // These byte patterns must cover the same characters as shown_as_mark: E2 80 AA to AE are
    // U+202A to U+202E, E2 81 A6 to A9 are U+2066 to U+2069.
    bool bidi = b(0) == 0xE2 && ((b(1) == 0x80 && b(2) >= 0xAA && b(2) <= 0xAE) || (b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9));
    bool nonchar = b(0) == 0xEF && b(1) == 0xBF && (b(2) == 0xBE || b(2) == 0xBF);
    return bidi || nonchar ? 3 : 0;
}

}

std::string printable_text(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += text[i++];
        } else if (std::size_t length = utf8_length(text, i)) {
            out += text.substr(i, length);
            i += length;
        } else if (std::size_t marked = marked_length(text, i)) {
            out += '?';
            i += marked;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

// Other bytes, controls and malformed ones included, are copied unchanged. Stepping by single
// bytes cannot match inside a well-formed character, since E2 and EF occur there only as lead
// bytes.
std::string without_reordering(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (std::size_t marked = marked_length(text, i)) {
            out += '?';
            i += marked;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Replaces byte for byte, so the length stays the same. It knows nothing of UTF-8: C3 89 becomes
// C3 and '?'.
std::string eight_bit_text(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xA0)
            c = '?';
    }
    return out;
}

CurveEnds curve_ends(const CurveValues& curves)
{
    CurveEnds ends {};
    for (std::size_t n = 0; n < curves.size(); ++n) {
        ends.values[n] = curves[n].back();
        // Starting in curve order lets the stable sort leave identical curves in that order.
        ends.top_down[n] = int(n);
    }
    // Compares from the last point backwards: two curves that both end at 40 are ordered by the
    // point before. Identical curves must give false, as the sort needs a strict ordering.
    auto higher = [&](int a, int b) {
        for (std::size_t k = CURVE_POINTS; k-- > 0;) {
            if (curves[std::size_t(a)][k] != curves[std::size_t(b)][k])
                return curves[std::size_t(a)][k] > curves[std::size_t(b)][k];
        }
        return false;
    };
    std::stable_sort(ends.top_down.begin(), ends.top_down.end(), higher);
    return ends;
}

GraphCaption graph_caption(std::string_view program, std::string_view file, CurveOrientation orientation,
                           const FuelTable& table)
{
    bool per_column = orientation == CurveOrientation::PerColumn;
    GraphCaption caption;
    // Starting from a real cell rather than 0 keeps the range right when all values are positive
    // or all negative.
    std::int16_t smallest = table[0][0], largest = table[0][0];
    int at_bottom = 0, at_top = 0;
    for_each_cell(MapTable::Fuel, [&](Cell cell) {
        std::int16_t v = at(table, cell);
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
        // Negative values count as bottom, but only exactly FF counts as top: -3 is counted here,
        // 0x100 in neither.
        at_bottom += v <= 0;
        at_top += v == 0xFF;
    });
    caption.smallest = smallest;
    caption.largest = largest;
    caption.heading = std::string(program) + " " + printable_text(file);
    caption.pieces = {std::string("one curve per ") + (per_column ? "column, x = row 0 to " : "row, x = column 0 to ")
                          + std::to_string(LAST_POINT),
                      std::string("values ") + signed_hex_text(smallest).c_str() + " to " + signed_hex_text(largest).c_str(),
                      std::to_string(at_bottom) + " at or below 00, " + std::to_string(at_top) + " at FF"};
    // Details and title hold copies of the pieces, so a later change to a piece must rebuild both,
    // as describe_in_units does.
    caption.details = caption.pieces[0] + "; " + caption.pieces[1] + "; " + caption.pieces[2];
    caption.title = caption.heading + ": " + caption.details;
    for (int n = 0; n < GRAPH_CURVES; ++n) {
        auto un = static_cast<std::size_t>(n);
        caption.names[un] = (per_column ? "col " : "row ") + std::to_string(n);
        caption.short_names[un] = caption.names[un];
        for (int k = 0; k < CURVE_POINTS; ++k)
            caption.curve_values[un][static_cast<std::size_t>(k)] = curve_value(table, orientation, n, k);
    }
    for (int k = 0; k < CURVE_POINTS; ++k)
        caption.index[static_cast<std::size_t>(k)] = std::to_string(k);
    // Must follow the loop above, which fills curve_values by curve and point whatever the
    // orientation.
    caption.ends = curve_ends(caption.curve_values);
    return caption;
}
