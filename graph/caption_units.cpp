// Axis names, breakpoints and units in the graph's caption.
#include "caption_units.h"

#include "unit_text.h"
#include "unit_values.h"

namespace {

// "Engine speed (rpm)", or the fallback word without a name.
std::string axis_words(const AxisDefinition& axis, const char* fallback)
{
    std::string name = axis.name.empty() ? fallback : axis.name;
    return axis.unit.empty() ? name : name + " (" + axis.unit + ")";
}

}

void describe_in_units(GraphCaption& caption, CurveOrientation orientation, const TableDefinition& fuel)
{
    if (!fuel.given)
        return;
    bool per_column = orientation == CurveOrientation::PerColumn;
    const AxisDefinition& curves = per_column ? fuel.columns : fuel.rows;
    const AxisDefinition& points = per_column ? fuel.rows : fuel.columns;

    // Short enough for the title line; the index under the picture gives the breakpoints.
    caption.pieces[0] = "curves: " + axis_words(curves, per_column ? "column" : "row") + ", x: "
                      + axis_words(points, per_column ? "row" : "column");

    // Units of the bytes an image gets, so a -1 shows as FF does.
    caption.pieces[1] += " (" + value_text(fuel, static_cast<std::uint8_t>(caption.smallest)) + " to "
                       + with_unit(value_text(fuel, static_cast<std::uint8_t>(caption.largest)), fuel.unit) + ")";
    if (!fuel.name.empty())
        caption.pieces[1] = fuel.name + " " + caption.pieces[1];
    caption.details = caption.pieces[0] + "; " + caption.pieces[1] + "; " + caption.pieces[2];
    caption.title = caption.heading + ": " + caption.details;

    for (std::size_t n = 0; curves.has_breakpoints() && n < caption.names.size(); ++n) {
        caption.short_names[n] = breakpoint_text(curves.values[n]);
        caption.names[n] = with_unit(caption.short_names[n], curves.unit);
    }
    for (std::size_t k = 0; points.has_breakpoints() && k < caption.index.size(); ++k)
        caption.index[k] = breakpoint_text(points.values[k]);
}
