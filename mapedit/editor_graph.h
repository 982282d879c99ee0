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
// top 0 takes timing_scale_top; the pane gives GRAPH_TOP_VALUE for values it zoomed.
void draw_timing_view(EditorGraph& graph, const TimingTable& table, const TimingTable* reference, int row,
                      int column, int top = 0);

// The values the graph's frame spans, bottom to top: 00 to 100 at full range,
// else the data's own band widened to multiples of 10 (at least 20 high), so
// a stock map whose curves sit in a narrow band fills the pane.
struct ValueBand {
    int low;
    int high; // the frame's top, exclusive: 100 for the full range

    friend bool operator==(const ValueBand&, const ValueBand&) = default;
};
ValueBand value_band(int smallest, int largest, bool full);

// A value as the frame draws it when the band is stretched over 00 to 100.
std::int16_t zoomed(int value, const ValueBand& band);

// The labels of the value scale for a picture cells_high rows tall: the
// band's ends and steps of 10 between them, no two on neighbouring rows;
// row 0 is the picture's top.
struct ScaleLabel {
    int row;
    int value;

    friend bool operator==(const ScaleLabel&, const ScaleLabel&) = default;
};
std::vector<ScaleLabel> value_scale(const ValueBand& band, int cells_high);

// The picture's cell row of a value, and cell column of point k of n spread
// over the frame's width.
int value_row(int value, const ValueBand& band, int cells_high);
int point_column(int k, int n, int cells_wide);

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
