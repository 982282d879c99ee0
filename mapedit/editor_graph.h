// The graph pane's drawing: the edited map's graph, and the reference's on a
// surface of its own, so a cell can be told by what lit it.
#pragma once

#include <cstdint>
#include <vector>

#include "braille_picture.h"
#include "fuel_graph.h"
#include "graphics_surface.h"
#include "map_tables.h"

struct EditorGraph {
    GraphicsSurface plain;
    GraphicsSurface reference;
    bool has_reference = false;
    int highlighted_curve = 0; // the curve of plain through the cursor
    // An edit does not change the reference's picture: it is drawn and
    // pooled again only when what it is drawn from changes.
    std::vector<std::int16_t> reference_drawn_from;
    BrailleDots reference_dots {0, 0, {}};
    BrailleDots plain_dots {0, 0, {}}; // kept to reuse its storage
};

// The fuel map graph as the viewers draw it; the curve through (row, column)
// in that orientation is the highlighted one.
void draw_fuel_view(EditorGraph& graph, const FuelTable& table, const FuelTable* reference,
                    CurveOrientation orientation, int row, int column);

// The cursor's timing row (highlighted) and column as two curves in the fuel
// graph's frame, on one scale from 0 to timing_scale_top.
int timing_scale_top(const TimingTable& table, const TimingTable* reference);
void draw_timing_view(EditorGraph& graph, const TimingTable& table, const TimingTable* reference, int row,
                      int column);

// What a braille cell of the pane shows, in order of precedence: a cell
// takes the highest ink of its dots.
enum class GraphInk : std::uint8_t {
    Blank,
    Grid,      // the frame or the grid
    Reference, // a curve of the reference alone
    Plain,     // a curve of the edited map
    Highlight, // the curve through the cursor
};

struct GraphCell {
    char32_t glyph; // a braille character, or a blank
    GraphInk ink;
};

// The picture as rows of braille cells, (picture.dots_wide + 1) / 2 cells
// wide, each surface pooled into dots as the viewers' braille pools it.
void compose_graph_cells(EditorGraph& graph, const BraillePicture& picture, std::vector<GraphCell>& cells);

// Dot bit (2 * row + column) of a cell to its character, as braille_cell encodes it.
char32_t braille_code_point(unsigned dots);
