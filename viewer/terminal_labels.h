// The labels around the picture as terminal output.
#pragma once

#include <string>

#include "graph_caption.h"
#include "label_layout.h"

// Cursor moves and text that write each label at its place; the legend in
// the curves' colours when coloured. Nothing when the layout has no labels.
std::string terminal_labels(const LabelLayout& layout, const GraphCaption& caption, int columns, bool coloured);

// The text cut to at most columns characters, never inside a UTF-8 character.
std::string cut_to_columns(const std::string& text, int columns);
