// The graph as an SVG document: vector lines at the screen's coordinates.
#pragma once

#include <cstdio>

#include "graph_caption.h"
#include "graphics_surface.h"

// The frame, the dotted grid (the line styles as dash patterns) and the
// curves in the screen's pixel coordinates, stretched to the monitor's 4:3
// shape; the title above, the value scale, the index and the legend around,
// in the screen's colours (white on black on the two-colour screen). Without
// a caption only the frame and the grid. False when the stream fails.
bool write_svg_picture(std::FILE* out, const GraphicsSurface& surface, const GraphCaption* caption);
