// The graph's words from a definition: the axes by name and unit, the curves
// by their breakpoints, the values' range in units. The picture stays as it is.
#pragma once

#include "fuel_graph.h"
#include "graph_caption.h"
#include "map_definition.h"

// Rewrites the caption's orientation and range pieces, title, names and
// index where the fuel table's definition gives them; a table the definition
// leaves out keeps the caption as it is.
void describe_in_units(GraphCaption& caption, CurveOrientation orientation, const TableDefinition& fuel);
