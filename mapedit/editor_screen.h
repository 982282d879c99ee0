// Draws the editor on curses' screen: grids, graph pane, status line, help.
#pragma once

#include "editor_state.h"
#include "heat_colors.h"
#include "picture_layout.h"

// Sets up the colour pairs for the depth; call once curses has started.
ColorDepth start_editor_colors();

// Draws everything for the state and a window of that size, then updates the terminal.
void draw_editor(const EditorState& state, const TerminalSize& size, bool braille);
