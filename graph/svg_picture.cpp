// Writing the SVG document.
#include "svg_picture.h"

#include <algorithm>
#include <string>

#include "fuel_graph.h"
#include "graph_caption.h"
#include "hex_format.h"
#include "label_layout.h"
#include "screen_image.h"

namespace {

// The graph's place in the document, in its pixels: one screen pixel is one
// unit wide and 2.4 tall, as on the monitor.
constexpr int GRAPH_LEFT = 40;
constexpr int GRAPH_TOP = 40;
constexpr int GRAPH_HEIGHT = MONITOR_HEIGHT;
// 684, four units right of the graph's edge at 680; WIDTH is then 760.
constexpr int LEGEND_LEFT = GRAPH_LEFT + HIRES_WIDTH + 4;
constexpr int WIDTH = LEGEND_LEFT + 76;
constexpr int CHARACTER_WIDTH = 8; // a monospace character at the font's size, rounded up
// 548, which leaves room under the graph's bottom at 520 for the index, whose baseline is at 538.
constexpr int HEIGHT = GRAPH_TOP + GRAPH_HEIGHT + 28;
constexpr int LEGEND_ROW = 16; // the legend's line height
constexpr std::int16_t SCREEN_WIDTH = HIRES_WIDTH;
constexpr std::int16_t SCREEN_HEIGHT = HIRES_HEIGHT;
constexpr char FONT[] = R"(font-family="monospace" font-size="13")";

// XML's own characters as entities; what XML forbids, and what would reorder
// the text, as '?' (printable_text), so any name gives a well-formed document.
std::string escaped(const std::string& text)
{
    std::string out;
    // Each character is replaced once, so an ampersand that starts an entity is not escaped again.
    for (char c : printable_text(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string colour(const GraphicsSurface& surface, int index)
{
    // Clamped first, so on the two-colour screen any index but 0 comes out white.
    Rgb rgb = screen_rgb(surface, shown_colour(surface, index));
    return std::string("#") + hex_text(rgb.red).c_str() + hex_text(rgb.green).c_str() + hex_text(rgb.blue).c_str();
}

// Pixel centres: a one-unit stroke through them covers the pixels themselves.
std::string centre(int v)
{
    return std::to_string(v) + ".5";
}

// The document's y of the middle of screen row y.
double document_y(int y)
{
    // Row 0 gives 41.2 and row 199 gives 518.8: half a row, 1.2 units, inside the graph's edges.
    return GRAPH_TOP + (y + 0.5) * GRAPH_HEIGHT / HIRES_HEIGHT;
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Draws the frame, the grid and, given a caption, the curves. They are drawn anew as lines from
// the caption's values; the surface supplies only the colours.
void write_graph(std::FILE* out, const GraphicsSurface& surface, const GraphCaption* caption)
{
    auto x = [&](int j) { return graph_x(j, SCREEN_WIDTH); };
    auto y = [&](std::int16_t v) { return graph_y(v, SCREEN_HEIGHT); };
    // The inner viewBox counts in screen pixels, and preserveAspectRatio none stretches its 200
    // rows to 480 units, so the code below can use graph_x and graph_y as they are.
    std::fprintf(out,
                 "<svg x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" preserveAspectRatio=\"none\">\n",
                 GRAPH_LEFT, GRAPH_TOP, HIRES_WIDTH, GRAPH_HEIGHT, SCREEN_WIDTH, SCREEN_HEIGHT);
    // Without fill none a polyline would be filled with black, SVG's default, and cover what was
    // drawn before it.
    std::fprintf(out, "<g fill=\"none\" stroke-width=\"1\">\n");
    std::fprintf(out, "<path id=\"frame\" stroke=\"%s\" d=\"M0.5 %sH%sV%sH0.5Z\"/>\n", colour(surface, FRAME_COLOR).c_str(),
                 centre(y(GRAPH_TOP_VALUE)).c_str(), centre(x(LAST_POINT)).c_str(), centre(y(0)).c_str());
    // The surface's dots: one pixel in each step, the step's last, from the
    // left end and from the bottom end.
    std::fprintf(out, "<g id=\"grid\" stroke=\"%s\">\n", colour(surface, GRID_COLOR).c_str());
    // Leaves out 0 and the top value, where the frame runs. The offset of 1 skips the first dash,
    // so a step of 8 gives seven blank pixels, then one lit. The path ends one past the last
    // point's column to take in that whole pixel.
    for (std::int16_t v = GRID_VALUE_STEP; v < GRAPH_TOP_VALUE; v = std::int16_t(v + GRID_VALUE_STEP))
        std::fprintf(out, "<path stroke-dasharray=\"1 %d\" stroke-dashoffset=\"1\" d=\"M0 %sH%d\"/>\n",
                     HORIZONTAL_GRID_STEP - 1, centre(y(v)).c_str(), x(LAST_POINT) + 1);
    // The first and last points are left out, as the frame's sides stand there. The path starts at
    // the lower edge of the bottom row and runs up, since the dashes are counted from the path's
    // start.
    for (int j = 1; j < LAST_POINT; ++j)
        std::fprintf(out, "<path stroke-dasharray=\"1 %d\" stroke-dashoffset=\"1\" d=\"M%s %dV0\"/>\n",
                     VERTICAL_GRID_STEP - 1, centre(x(j)).c_str(), y(0) + 1);
    std::fprintf(out, "</g>\n");
    // Later curves are painted over earlier ones, in step with the tie rule of winning_colour.
    for (int n = 0; caption && n < GRAPH_CURVES; ++n) {
        std::string points;
        for (int k = 0; k < CURVE_POINTS; ++k) {
            if (k)
                points += ' ';
            points += centre(x(k));
            points += ',';
            points += centre(y(caption->curve_values[std::size_t(n)][std::size_t(k)]));
        }
        std::fprintf(out, "<polyline id=\"curve-%d\" stroke=\"%s\" stroke-linejoin=\"round\" points=\"%s\"/>\n", n,
                     colour(surface, curve_color(n)).c_str(), points.c_str());
    }
    std::fprintf(out, "</g>\n</svg>\n");
}

// Writes in the document's own units, outside the stretched inner svg, so the letters keep their
// shape. Screen rows must therefore pass through document_y, and columns need GRAPH_LEFT added.
void write_labels(std::FILE* out, const GraphicsSurface& surface, const GraphCaption& caption)
{
    std::string text = colour(surface, FRAME_COLOR);
    std::fprintf(out, "<g %s fill=\"%s\">\n", FONT, text.c_str());
    std::fprintf(out, "<text id=\"title\" x=\"4\" y=\"14\">%s<tspan x=\"4\" y=\"29\">%s</tspan></text>\n",
                 escaped(caption.heading).c_str(), escaped(caption.details).c_str());
    // The text ends at x 34, six units left of the graph. A y is the text's baseline, so the added
    // 4 brings the figures roughly level with their row.
    for (std::int16_t v : SCALE_VALUES)
        std::fprintf(out, "<text x=\"%d\" y=\"%s\" text-anchor=\"end\">%s</text>\n", GRAPH_LEFT - 6,
                     number(document_y(graph_y(v, SCREEN_HEIGHT)) + 4).c_str(), signed_hex_text(v).c_str());
    // Includes both end points, unlike the grid lines.
    for (int j = 0; j <= LAST_POINT; ++j)
        std::fprintf(out, "<text x=\"%s\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
                     centre(GRAPH_LEFT + graph_x(j, SCREEN_WIDTH)).c_str(), GRAPH_TOP + GRAPH_HEIGHT + 18,
                     escaped(caption.index[std::size_t(j)]).c_str());

    // The names in rows of the legend's line height beside the graph.
    bool coloured = screen_colours(surface) > 2;
    PerCurve<int> wanted {};
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        // A curve may end off the graph; clamping keeps its wanted row within 0 to last. Screen
        // row 100 lies 241.2 units down, which is legend row 15, and row 199 gives 29.
        int row = std::clamp<int>(graph_y(caption.ends.values[n], SCREEN_HEIGHT), 0, SCREEN_HEIGHT - 1);
        wanted[n] = int((document_y(row) - GRAPH_TOP) / LEGEND_ROW);
    }
    // 480 / 16 - 1 = 29, so there are 30 rows for the nine names, more than the nine spread_labels
    // needs.
    int last = GRAPH_HEIGHT / LEGEND_ROW - 1;
    // With colours the short line beside a name ties it to its curve, so the names can stand
    // evenly; without them only nearness to the curve's end does.
    PerCurve<int> rows = coloured ? key_labels(caption.ends.top_down, 0, last) : spread_labels(wanted, caption.ends.top_down, 0, last);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        int middle = GRAPH_TOP + rows[n] * LEGEND_ROW + LEGEND_ROW / 2;
        std::string name_colour = coloured ? colour(surface, curve_color(int(n))) : text;
        // The key line runs from x 686 to 700 and the name starts at 704; without a key line the
        // name moves left to 688.
        if (coloured)
            std::fprintf(out, "<path stroke=\"%s\" stroke-width=\"2\" d=\"M%d %dh14\"/>\n", name_colour.c_str(),
                         LEGEND_LEFT + 2, middle);
        std::fprintf(out, "<text id=\"name-%zu\" x=\"%d\" y=\"%d\" fill=\"%s\">%s</text>\n", n,
                     LEGEND_LEFT + (coloured ? 20 : 4), middle + 4, name_colour.c_str(), escaped(caption.names[n]).c_str());
    }
    std::fprintf(out, "</g>\n");
}

}

bool write_svg_picture(std::FILE* out, const GraphicsSurface& surface, const GraphCaption* caption)
{
    // Wider where a definition's names ("6750 rpm") need the room beside the key's lines.
    int width = WIDTH;
    // The 24 is the name's offset of 20 beside a key line plus 4 to spare. Eight characters need
    // 684 + 24 + 64 = 772, more than the usual 760; up to six fit without widening.
    for (std::size_t n = 0; caption && n < caption->names.size(); ++n)
        width = std::max(width, LEGEND_LEFT + 24 + CHARACTER_WIDTH * static_cast<int>(caption->names[n].size()));
    std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                 width, HEIGHT, width, HEIGHT);
    if (caption)
        std::fprintf(out, "<title>%s</title>\n", escaped(caption->title).c_str());
    // Painted first, as later elements cover earlier ones.
    std::fprintf(out, "<rect width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n", width, HEIGHT);
    write_graph(out, surface, caption);
    if (caption)
        write_labels(out, surface, *caption);
    std::fprintf(out, "</svg>\n");
    // The stream's error flag stays set once a write fails, so one test here stands for all the
    // fprintf calls above. The stream is left open for the caller.
    return !std::ferror(out);
}
