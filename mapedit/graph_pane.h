// The graph pane on curses' screen: the cursor's curves in braille, drawn
// again only when what they show changes, from characters made once.
#pragma once

#include <array>
#include <curses.h>
#include <optional>
#include <vector>

#include "editor_graph.h"
#include "editor_state.h"
#include "heat_colors.h"
#include "picture_layout.h"
#include "screen_layout.h"

class GraphPane {
public:
    // Draws the caption and the graph into the pane, in the depth's colours.
    void draw(const EditorState& state, const PaneRect& pane, const TerminalSize& size, bool braille,
              ColorDepth depth);

private:
    // What the picture depends on: a key that changes none of it (a move
    // along the highlighted curve) draws nothing again.
    struct Inputs {
        MapTables tables;
        MapTable table;
        int first; // the timing row, or the highlighted fuel curve
        int second; // the timing column
        CurveOrientation orientation;
        int dots_wide;
        int dots_high;
        ValueBand band;

        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    static constexpr int INKS = int(GraphInk::Highlight) + 1;

    static Inputs inputs_of(const EditorState& state, const BraillePicture& picture, const ValueBand& band);
    void draw_key(const EditorState& state, const PaneRect& pane, const ValueBand& band, ColorDepth depth);
    const cchar_t& character(const GraphCell& cell, ColorDepth depth);

    EditorGraph graph_;
    std::vector<GraphCell> cells_;
    std::optional<Inputs> drawn_;

    // Making a character costs more than the rest of a cell's work, and a
    // pane has thousands of cells: each braille glyph in each ink is made once.
    std::array<std::array<std::optional<cchar_t>, 256>, INKS> made_;
    ColorDepth made_for_ = ColorDepth::None;
    cchar_t other_ {};
};
