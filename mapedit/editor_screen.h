// Draws the editor on curses' screen: grids, graph pane, status line, help.
#pragma once

#include "editor_state.h"
#include "graph_pane.h"
#include "heat_colors.h"
#include "picture_layout.h"

// The screen the editor loop owns: the colour depth found at start and the
// graph pane with what it keeps between frames.
class EditorScreen {
public:
    // Sets up the colour pairs for the depth; call once curses has started.
    ColorDepth start_colors();

    // Draws everything for the state and a window of that size, then updates the terminal.
    void draw(const EditorState& state, const TerminalSize& size, bool braille);

private:
    ColorDepth depth_ = ColorDepth::None;
    GraphPane graph_;
};
