// The pane draws from the state alone; what it keeps between frames only
// spares work, so a frame looks the same whether or not it was kept.
#include "graph_pane.h"

#include <algorithm>
#include <string>

#include "curses_screen.h"
#include "hex_format.h"

namespace {

constexpr char32_t BRAILLE_FIRST = U'\u2800';

std::string graph_caption(const EditorState& state, int timing_top)
{
    const Cell& c = state.cursor;
    std::string scale = hex_text(static_cast<unsigned>(timing_top)).c_str();
    if (c.table == MapTable::Timing)
        return "Timing row " + std::to_string(c.row) + " (bright) and column " + std::to_string(c.column) +
               ", 00 to " + scale;
    bool per_column = state.orientation == CurveOrientation::PerColumn;
    return std::string("Fuel, a curve per ") + (per_column ? "column" : "row") + ", " +
           (per_column ? "column " + std::to_string(c.column) : "row " + std::to_string(c.row)) + " bright (g: per " +
           (per_column ? "row" : "column") + ")";
}

cchar_t make_graph_character(GraphInk ink, char32_t glyph, ColorDepth depth)
{
    attr_t attr = A_NORMAL;
    short pair = 0;
    switch (ink) {
    case GraphInk::Highlight:
        attr = A_BOLD;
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

GraphPane::Inputs GraphPane::inputs_of(const EditorState& state, const BraillePicture& picture)
{
    const Cell& c = state.cursor;
    bool timing = c.table == MapTable::Timing;
    bool per_column = state.orientation == CurveOrientation::PerColumn;
    // The graph draws what the grids show, the bytes the image gets: a file's
    // -1 is drawn as FF, in the edited map and the reference alike.
    return {values_of(state.session.bytes()), c.table, timing || !per_column ? c.row : c.column, timing ? c.column : 0,
            state.orientation, picture.dots_wide, picture.dots_high};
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

void GraphPane::draw(const EditorState& state, const PaneRect& pane, const TerminalSize& size, bool braille,
                     ColorDepth depth)
{
    if (pane.columns == 0)
        return;
    BraillePicture picture = graph_picture(pane, cell_aspect(size));
    Inputs inputs = inputs_of(state, picture);
    if (!drawn_ || !(*drawn_ == inputs)) {
        const Cell& c = state.cursor;
        MapTables reference = state.reference ? values_of(state.reference->bytes) : MapTables {};
        if (c.table == MapTable::Timing) {
            const TimingTable* shown = state.reference && state.reference->timing ? &reference.timing : nullptr;
            timing_top_ = timing_scale_top(inputs.tables.timing, shown);
            draw_timing_view(graph_, inputs.tables.timing, shown, c.row, c.column);
        } else {
            const FuelTable* shown = state.reference && state.reference->fuel ? &reference.fuel : nullptr;
            draw_fuel_view(graph_, inputs.tables.fuel, shown, state.orientation, c.row, c.column);
        }
        // Pooled only where it can be shown; the caption needs the scale alone.
        if (braille)
            compose_graph_cells(graph_, picture, cells_);
        drawn_ = inputs;
    }
    put_text(pane.top, pane.left, graph_caption(state, timing_top_), pane.columns);
    if (!braille) {
        put_text(pane.top + 2, pane.left, "(the graph needs braille characters: a UTF-8 locale, not the Linux console)", pane.columns);
        return;
    }
    int cells_wide = (picture.dots_wide + 1) / 2;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        int y = pane.top + 1 + int(i) / cells_wide;
        int x = pane.left + picture.left_column + int(i) % cells_wide;
        const GraphCell& cell = cells_[i];
        // The screen was erased to blanks: only the cells with dots are written.
        if (cell.ink != GraphInk::Blank)
            mvadd_wch(y, x, &character(cell, depth));
    }
}
