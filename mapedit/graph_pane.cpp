// The pane draws from the state alone; what it keeps between frames only
// spares work, so a frame looks the same whether or not it was kept.
#include "graph_pane.h"

#include <algorithm>
#include <string>
#include <vector>

#include "curses_screen.h"
#include "hex_format.h"
#include "unit_text.h"

namespace {

constexpr char32_t BRAILLE_FIRST = U'\u2800';

constexpr int SCALE_COLUMNS = 3; // "FF " left of the picture

// A row or column of the cursor as the key names it: "row 3", or with a
// definition its breakpoint, "58 kPa".
std::string place(const EditorState& state, bool row)
{
    const Cell& c = state.cursor;
    const TableDefinition& table = state.definition.table(c.table);
    if (!table.given)
        return (row ? "row " : "column ") + std::to_string(row ? c.row : c.column);
    return row ? axis_place_text(table.rows, c.row, "row") : axis_place_text(table.columns, c.column, "column");
}

// The index under the picture: the points numbered, or the definition's
// breakpoints where each fits before the next point's.
std::vector<std::string> index_labels(const EditorState& state, int points, int cells_wide)
{
    const Cell& c = state.cursor;
    bool along_rows = c.table == MapTable::Fuel && state.orientation == CurveOrientation::PerColumn;
    const TableDefinition& table = state.definition.table(c.table);
    const AxisDefinition& axis = along_rows ? table.rows : table.columns;
    std::vector<std::string> labels;
    if (table.given && axis.has_breakpoints() && points > 1) {
        AxisLabels shown = axis_labels(axis, cells_wide / (points - 1) - 1);
        if (shown.factor == 1 && std::all_of(shown.texts.begin(), shown.texts.end(), [&](const std::string& text) {
                return int(text.size()) < cells_wide / (points - 1);
            }))
            return shown.texts;
    }
    for (int k = 0; k < points; ++k)
        labels.push_back(std::to_string(k));
    return labels;
}

// The band of the values the pane shows: the fuel table (and the
// reference's), or the cursor's timing row and column (and the reference's).
ValueBand shown_band(const EditorState& state)
{
    int smallest = 255, largest = 0;
    auto see = [&](int value) {
        smallest = std::min(smallest, value);
        largest = std::max(largest, value);
    };
    const Cell& c = state.cursor;
    auto visit = [&](const MapBytes& bytes) {
        for_each_cell(c.table, [&](Cell cell) {
            if (c.table == MapTable::Fuel || cell.row == c.row || cell.column == c.column)
                see(bytes.get(cell));
        });
    };
    visit(state.session.bytes());
    if (state.reference && (c.table == MapTable::Timing ? state.reference->timing : state.reference->fuel))
        visit(state.reference->bytes);
    return value_band(smallest, largest, state.full_range);
}

template <typename Table>
Table zoomed_table(const Table& table, const ValueBand& band)
{
    Table out = table;
    for (auto& row : out)
        for (auto& value : row)
            value = zoomed(std::clamp<int>(value, band.low, band.high), band);
    return out;
}

cchar_t make_graph_character(GraphInk ink, char32_t glyph, ColorDepth depth)
{
    attr_t attr = A_NORMAL;
    short pair = 0;
    switch (ink) {
    case GraphInk::Highlight:
        // Without colour the cursor's curve still stands out: underlined too.
        attr = depth == ColorDepth::None ? A_BOLD | A_UNDERLINE : A_BOLD;
        pair = depth == ColorDepth::None ? 0 : HIGHLIGHT_PAIR;
        break;
    case GraphInk::Reference:
        attr = A_DIM;
        pair = depth == ColorDepth::None ? 0 : REFERENCE_PAIR;
        break;
    case GraphInk::Plain:
        pair = depth == ColorDepth::None ? 0 : CURVE_PAIR;
        break;
    case GraphInk::Grid:
        attr = A_DIM;
        break;
    case GraphInk::Blank:
        break;
    }
    wchar_t text[2] = {static_cast<wchar_t>(glyph), 0};
    cchar_t character;
    setcchar(&character, text, attr, pair, nullptr);
    return character;
}

}

GraphPane::Inputs GraphPane::inputs_of(const EditorState& state, const BraillePicture& picture,
                                       const ValueBand& band)
{
    const Cell& c = state.cursor;
    bool timing = c.table == MapTable::Timing;
    bool per_column = state.orientation == CurveOrientation::PerColumn;
    // The graph draws what the grids show, the bytes the image gets: a file's
    // -1 is drawn as FF, in the edited map and the reference alike.
    return {values_of(state.session.bytes()), c.table, timing || !per_column ? c.row : c.column, timing ? c.column : 0,
            state.orientation, picture.dots_wide, picture.dots_high, band};
}

const cchar_t& GraphPane::character(const GraphCell& cell, ColorDepth depth)
{
    if (made_for_ != depth) {
        made_ = {};
        made_for_ = depth;
    }
    char32_t dots = cell.glyph - BRAILLE_FIRST;
    if (cell.glyph < BRAILLE_FIRST || dots > 0xFF) {
        other_ = make_graph_character(cell.ink, cell.glyph, depth);
        return other_;
    }
    std::optional<cchar_t>& made = made_[std::size_t(cell.ink)][dots];
    if (!made)
        made = make_graph_character(cell.ink, cell.glyph, depth);
    return *made;
}

// The caption: which curve is which, in their own inks, the cursor's value,
// the band and how to change it. Cut at the pane's width.
void GraphPane::draw_key(const EditorState& state, const PaneRect& pane, const ValueBand& band, ColorDepth depth)
{
    int x = pane.left, end = pane.left + pane.columns;
    auto text = [&](const std::string& piece, GraphInk ink) {
        if (x >= end)
            return;
        cchar_t shown = make_graph_character(ink, U' ', depth);
        attr_t attr = 0;
        short pair = 0;
        wchar_t unused[2];
        getcchar(&shown, unused, &attr, &pair, nullptr);
        attr_set(ink == GraphInk::Blank ? A_NORMAL : attr, ink == GraphInk::Blank ? 0 : pair, nullptr);
        put_text(pane.top, x, piece, end - x);
        attr_set(A_NORMAL, 0, nullptr);
        x += int(piece.size());
    };
    const Cell& c = state.cursor;
    std::string value = hex_text(state.session.byte(c)).c_str();
    bool reference = state.reference && (c.table == MapTable::Timing ? state.reference->timing : state.reference->fuel);
    if (c.table == MapTable::Timing) {
        text("Timing ", GraphInk::Blank);
        text(place(state, true), GraphInk::Highlight);
        text(" (x: column)  ", GraphInk::Blank);
        text(place(state, false), GraphInk::Plain);
        text(" (x: row)", GraphInk::Blank);
    } else {
        bool per_column = state.orientation == CurveOrientation::PerColumn;
        text("Fuel ", GraphInk::Blank);
        text(place(state, !per_column), GraphInk::Highlight);
        text("  ", GraphInk::Blank);
        text(per_column ? "other columns" : "other rows", GraphInk::Plain);
        text(per_column ? " (x: row; g: per row)" : " (x: column; g: per column)", GraphInk::Blank);
    }
    if (reference) {
        text("  ", GraphInk::Blank);
        text("reference", GraphInk::Reference);
    }
    text("  cursor " + value + "  " + hex_text(unsigned(band.low)).c_str() + "-" +
             hex_text(unsigned(std::min(band.high, 0xFF))).c_str() + (state.full_range ? " (z: zoom)" : " (z: 00-FF)"),
         GraphInk::Blank);
}

void GraphPane::draw(const EditorState& state, const PaneRect& pane, const TerminalSize& size, bool braille,
                     ColorDepth depth)
{
    if (pane.columns == 0)
        return;
    // The value scale at the left, the index under the picture.
    PaneRect inner {pane.left + SCALE_COLUMNS, pane.top, pane.columns - SCALE_COLUMNS, pane.rows - 1};
    BraillePicture picture = graph_picture(inner, cell_aspect(size));
    bool axes = picture.dots_wide > 0;
    if (!axes) {
        inner = pane;
        picture = graph_picture(inner, cell_aspect(size));
    }
    ValueBand band = shown_band(state);
    Inputs inputs = inputs_of(state, picture, band);
    const Cell& c = state.cursor;
    if (!drawn_ || !(*drawn_ == inputs)) {
        MapTables reference = state.reference ? values_of(state.reference->bytes) : MapTables {};
        if (c.table == MapTable::Timing) {
            TimingTable zoomed_reference = zoomed_table(reference.timing, band);
            const TimingTable* shown = state.reference && state.reference->timing ? &zoomed_reference : nullptr;
            draw_timing_view(graph_, zoomed_table(inputs.tables.timing, band), shown, c.row, c.column,
                             GRAPH_TOP_VALUE);
        } else {
            FuelTable zoomed_reference = zoomed_table(reference.fuel, band);
            const FuelTable* shown = state.reference && state.reference->fuel ? &zoomed_reference : nullptr;
            draw_fuel_view(graph_, zoomed_table(inputs.tables.fuel, band), shown, state.orientation, c.row,
                           c.column);
        }
        // Pooled only where it can be shown.
        if (braille)
            compose_graph_cells(graph_, picture, cells_);
        drawn_ = inputs;
    }
    draw_key(state, pane, band, depth);
    if (!braille) {
        put_text(pane.top + 2, pane.left, "(the graph needs braille characters: a UTF-8 locale, not the Linux console)", pane.columns);
        return;
    }
    int cells_wide = (picture.dots_wide + 1) / 2;
    int cells_high = cells_wide > 0 ? int(cells_.size()) / cells_wide : 0;
    int left = inner.left + picture.left_column;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        int y = pane.top + 1 + int(i) / cells_wide;
        int x = left + int(i) % cells_wide;
        const GraphCell& cell = cells_[i];
        // The screen was erased to blanks: only the cells with dots are written.
        if (cell.ink != GraphInk::Blank)
            mvadd_wch(y, x, &character(cell, depth));
    }
    if (!axes || cells_high == 0)
        return;
    for (const ScaleLabel& label : value_scale(band, cells_high))
        put_text(pane.top + 1 + label.row, pane.left, hex_text(unsigned(label.value)).c_str(), SCALE_COLUMNS - 1);
    // The index: the highlighted curve's points, numbered.
    bool timing = c.table == MapTable::Timing;
    int points = timing ? TIMING_COLUMNS : CURVE_POINTS;
    int axis_row = pane.top + 1 + cells_high;
    std::vector<std::string> index = index_labels(state, points, cells_wide);
    for (int k = 0; k < points; ++k) {
        const std::string& number = index[std::size_t(k)];
        int x = left + point_column(k, points, cells_wide);
        put_text(axis_row, std::min(x, left + cells_wide - int(number.size())), number, int(number.size()));
    }
    // The cursor's point, reversed on its curve.
    bool per_column = !timing && state.orientation == CurveOrientation::PerColumn;
    int k = timing || !per_column ? c.column : c.row;
    int px = point_column(k, points, cells_wide);
    int py = value_row(state.session.byte(c), band, cells_high);
    const GraphCell& point = cells_[std::size_t(py * cells_wide + px)];
    cchar_t marked = character(point.ink == GraphInk::Blank ? GraphCell {braille_code_point(0xFF), GraphInk::Highlight} : point, depth);
    attr_t attr = 0;
    short pair = 0;
    wchar_t glyph[CCHARW_MAX + 1];
    getcchar(&marked, glyph, &attr, &pair, nullptr);
    setcchar(&marked, glyph, attr | A_REVERSE, pair, nullptr);
    mvadd_wch(pane.top + 1 + py, left + px, &marked);
}
