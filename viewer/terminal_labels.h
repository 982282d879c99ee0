// The labels around the picture as terminal output.
#pragma once

#include <string>

#include "graph_caption.h"
#include "label_layout.h"

// The text of the first and the last row.
struct TitleLines {
    std::string title;
    std::string last; // "Enter: back", then what the title had no room for
};

// The title within columns: the heading (cut where the terminal ends if it
// must), then the pieces of the details in order as far as they fit whole.
// The pieces left over follow "Enter: back" on the last row, the frame
// counts first, then the value range; one that fits on neither row is left
// out. A piece is never cut: "values -0F to F" would read as another value.
TitleLines title_lines(const GraphCaption& caption, int columns);

// Cursor moves and text that write each label at its place; the legend in
// the curves' colours when coloured. Nothing when the layout has no labels.
std::string terminal_labels(const LabelLayout& layout, const GraphCaption& caption, int columns, bool coloured);

// The text cut to at most columns characters, never inside a UTF-8 character.
std::string cut_to_columns(const std::string& text, int columns);
