// Drawing the pane's surfaces and pooling them into braille cells.
#include "editor_graph.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace {

constexpr int ROW_CURVE_COLOR = curve_color(0);
constexpr int COLUMN_CURVE_COLOR = curve_color(1);
// Eight divisions, whatever the scale.
constexpr std::int16_t TIMING_GRID_STEP = GRAPH_TOP_VALUE / 8;
constexpr int TIMING_SCALE_STEP = 16;

// The row curve's colour is left selected, and draw_timing_frame relies on it: it draws the frame
// and grid without choosing a colour.
void clear_surface(GraphicsSurface& surface)
{
    gfx_set_mode(surface, MODE_HIRES);
    gfx_set_color(surface, ROW_CURVE_COLOR);
}

// One curve through count values, spread over the width of the fuel graph's frame.
template <typename Value>
void draw_curve(GraphicsSurface& surface, int count, Value value)
{
    // The first point lands at 0 and the last exactly at right, with the rounding spread between
    // them. count must be at least 2, or the step divides by zero.
    int right = graph_x(LAST_POINT, HIRES_WIDTH);
    for (int k = 0; k < count; ++k) {
        int x = k * right / (count - 1);
        int y = graph_y(value(k), HIRES_HEIGHT);
        if (k == 0)
            gfx_move_to(surface, x, y);
        else
            gfx_line_to(surface, x, y);
    }
}

void draw_timing_frame(GraphicsSurface& surface)
{
    draw_graph_frame(surface, HIRES_WIDTH, HIRES_HEIGHT);
    draw_value_lines(surface, HIRES_WIDTH, HIRES_HEIGHT, TIMING_GRID_STEP);
    // Solid again, so that the curves drawn next don't take on a line style left by the grid.
    gfx_set_line_style(surface, SOLID_LINE);
}

// The cursor's column in one colour, then its row over it in another, both
// on the scale up to top.
void draw_timing_curves(GraphicsSurface& surface, const TimingTable& table, int row, int column, int top)
{
    auto ur = static_cast<std::size_t>(row), uc = static_cast<std::size_t>(column);
    // Stretches 0 to top over the frame's whole height: with top at 48, a value of 24 becomes half
    // of GRAPH_TOP_VALUE. top must not be 0.
    auto scaled = [top](std::int16_t v) { return static_cast<std::int16_t>(v * GRAPH_TOP_VALUE / top); };
    gfx_set_color(surface, COLUMN_CURVE_COLOR);
    draw_curve(surface, TIMING_ROWS, [&](int k) { return scaled(table[static_cast<std::size_t>(k)][uc]); });
    gfx_set_color(surface, ROW_CURVE_COLOR);
    draw_curve(surface, TIMING_COLUMNS, [&](int k) { return scaled(table[ur][static_cast<std::size_t>(k)]); });
}

// Starts from 0, so a table without positive values gives 0.
int largest_value(const TimingTable& table)
{
    int largest = 0;
    for_each_cell(MapTable::Timing, [&](Cell cell) { largest = std::max<int>(largest, at(table, cell)); });
    return largest;
}

// Whether the reference must be drawn again for these inputs: the view's
// settings, then the table's values.
template <typename Table>
bool reference_changed(EditorGraph& graph, std::vector<std::int16_t> inputs, const Table& table)
{
    for (const auto& row : table)
        inputs.insert(inputs.end(), row.begin(), row.end());
    if (inputs == graph.reference_drawn_from)
        return false;
    // Besides remembering the inputs, this empties the pooled dots, so compose_graph_cells finds a
    // size that doesn't match and pools again. A caller that gets true must therefore redraw the
    // reference surface.
    graph.reference_drawn_from = std::move(inputs);
    graph.reference_dots = {0, 0, {}};
    return true;
}

}

ValueBand value_band(int smallest, int largest, bool full)
{
    constexpr int STEP = 0x10;
    // A largest below the smallest means there are no values to fit, and gets the full range.
    if (full || largest < smallest)
        return {0, GRAPH_TOP_VALUE};
    // Low is rounded down and high goes to the next step above, since high is exclusive. Values 34
    // to 3A in hex give 30 to 40, which is then widened upward to 50. Values F5 to F8 give F0 to
    // 100, which can't grow upward, so low drops to E0.
    int low = std::clamp(smallest, 0, 255) / STEP * STEP;
    int high = (std::clamp(largest, 0, 255) / STEP + 1) * STEP;
    if (high - low < 2 * STEP)
        high = std::min<int>(low + 2 * STEP, GRAPH_TOP_VALUE);
    if (high - low < 2 * STEP)
        low = high - 2 * STEP;
    return {low, high};
}

// Multiplies before dividing to keep the precision: in the band 30 to 50 hex, 40 becomes 80.
// Nothing is clamped here, so a value outside the band lands outside the frame; value_row clamps
// first.
std::int16_t zoomed(int value, const ValueBand& band)
{
    return static_cast<std::int16_t>((value - band.low) * GRAPH_TOP_VALUE / (band.high - band.low));
}

int value_row(int value, const ValueBand& band, int cells_high)
{
    // Takes the same graph_y as the curves, so a label stands at the height where a curve of that
    // value runs.
    int y = graph_y(zoomed(std::clamp(value, band.low, band.high), band), HIRES_HEIGHT);
    return std::clamp(y * cells_high / HIRES_HEIGHT, 0, std::max(0, cells_high - 1));
}

int point_column(int k, int n, int cells_wide)
{
    int right = graph_x(LAST_POINT, HIRES_WIDTH);
    // The same spread as in draw_curve, so the column lies under the drawn point; a single point
    // goes to the left edge.
    int x = n > 1 ? k * right / (n - 1) : 0;
    return std::clamp(x * cells_wide / HIRES_WIDTH, 0, std::max(0, cells_wide - 1));
}

std::vector<ScaleLabel> value_scale(const ValueBand& band, int cells_high)
{
    std::vector<ScaleLabel> labels;
    // The full range ends at 100 hex, which no byte reaches, so its top label is FF.
    int top = std::min(band.high, 0xFF);
    // A label less than two rows from an earlier one is dropped, so the order of the calls is the
    // order of importance: the two ends first, then the steps where room is left.
    auto add = [&](int value) {
        int row = value_row(value, band, cells_high);
        for (const ScaleLabel& label : labels) {
            if (std::abs(label.row - row) < 2)
                return;
        }
        labels.push_back({row, value});
    };
    add(top);
    add(band.low);
    for (int value = band.high - 0x10; value > band.low; value -= 0x10)
        add(value);
    // The bottom label was added second, so the list has to be put in order from the top down.
    std::sort(labels.begin(), labels.end(), [](const ScaleLabel& a, const ScaleLabel& b) { return a.row < b.row; });
    return labels;
}

void draw_fuel_view(EditorGraph& graph, const FuelTable& table, const FuelTable* reference,
                    CurveOrientation orientation, int row, int column)
{
    clear_surface(graph.plain);
    draw_fuel_graph(graph.plain, table, orientation, HIRES_WIDTH, HIRES_HEIGHT);
    // Drawn once more, last, so that it owns every pixel it shares with others.
    int n = orientation == CurveOrientation::PerColumn ? column : row;
    gfx_set_color(graph.plain, curve_color(n));
    draw_curve(graph.plain, CURVE_POINTS, [&](int k) { return curve_value(table, orientation, n, k); });
    graph.highlighted_curve = n;
    graph.has_reference = reference != nullptr;
    // The leading 0 marks the fuel view and draw_timing_view uses 1, so a change of view never
    // matches the old inputs. The cursor is left out because the reference's fuel curves don't
    // depend on it.
    if (reference && reference_changed(graph, {0, static_cast<std::int16_t>(orientation)}, *reference)) {
        clear_surface(graph.reference);
        draw_fuel_graph(graph.reference, *reference, orientation, HIRES_WIDTH, HIRES_HEIGHT);
    }
}

int timing_scale_top(const TimingTable& table, const TimingTable* reference)
{
    int largest = largest_value(table);
    if (reference)
        largest = std::max(largest, largest_value(*reference));
    // Rounds to the next multiple of 16 above the largest value, so the curve stays below the
    // frame's top: 40 gives 48, and 48 gives 64. An all-zero table gets 16, which keeps the scale
    // from being 0.
    return std::clamp((largest + TIMING_SCALE_STEP) / TIMING_SCALE_STEP * TIMING_SCALE_STEP, TIMING_SCALE_STEP,
                      int(GRAPH_TOP_VALUE));
}

void draw_timing_view(EditorGraph& graph, const TimingTable& table, const TimingTable* reference, int row,
                      int column, int top)
{
    if (top <= 0)
        top = timing_scale_top(table, reference);
    clear_surface(graph.plain);
    draw_timing_frame(graph.plain);
    draw_timing_curves(graph.plain, table, row, column, top);
    // This is a curve's number, not its colour: compose_graph_cells shifts a bit by it.
    graph.highlighted_curve = ROW_CURVE_COLOR - curve_color(0);
    graph.has_reference = reference != nullptr;
    // Row, column and top belong to the inputs here, since the reference's two curves follow the
    // cursor and the scale.
    std::vector<std::int16_t> inputs {1, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column),
                                      static_cast<std::int16_t>(top)};
    if (reference && reference_changed(graph, std::move(inputs), *reference)) {
        clear_surface(graph.reference);
        draw_timing_curves(graph.reference, *reference, row, column, top);
    }
}

void compose_graph_cells(EditorGraph& graph, const BraillePicture& picture, std::vector<GraphCell>& cells)
{
    // A cell is 2 dots wide and 4 high, rounded up so that no dot is lost: 5 by 5 dots take 3 by 2
    // cells.
    int cells_wide = (picture.dots_wide + 1) / 2;
    int cells_high = (picture.dots_high + 3) / 4;
    BrailleDots& plain = graph.plain_dots;
    braille_dots(graph.plain, picture, plain);
    auto highlighted = static_cast<std::uint16_t>(1u << graph.highlighted_curve);
    BrailleDots& reference = graph.reference_dots;
    // The sizes differ after a resize and also after reference_changed has emptied the dots;
    // otherwise the earlier pooling is used again.
    if (graph.has_reference && (reference.width != picture.dots_wide || reference.height != picture.dots_high))
        braille_dots(graph.reference, picture, reference);
    // Each cell's glyph gathers its dot bits, dot row by dot row, and is
    // made a character last.
    cells.assign(static_cast<std::size_t>(cells_wide * cells_high), GraphCell {0, GraphInk::Blank});
    for (int y = 0; y < picture.dots_high; ++y) {
        const PointInk* mine = plain.ink.data() + static_cast<std::size_t>(y * plain.width);
        const PointInk* theirs =
            graph.has_reference ? reference.ink.data() + static_cast<std::size_t>(y * reference.width) : nullptr;
        GraphCell* row = cells.data() + static_cast<std::size_t>(y / 4 * cells_wide);
        // Each dot row takes two bits of the glyph. The dot at x 3, y 5 falls in cell column 1,
        // row 1, with shift 2, and sets bit 3.
        int shift = 2 * (y % 4);
        for (int x = 0; x < picture.dots_wide; ++x) {
            const PointInk& dot = mine[x];
            // Only the reference's curves count; its frame and grid would just repeat those of the
            // edited map.
            bool reference_curve = theirs && theirs[x].curves != 0;
            // Most dots are blank: they are passed over at one test.
            if (!dot.lit() && !reference_curve)
                continue;
            GraphInk here = GraphInk::Blank;
            if (dot.curves & highlighted)
                here = GraphInk::Highlight;
            else if (dot.curves != 0)
                here = GraphInk::Plain;
            else if (reference_curve)
                here = GraphInk::Reference;
            else
                here = GraphInk::Grid;
            GraphCell& cell = row[x / 2];
            cell.glyph |= 1u << (shift + x % 2);
            // Relies on GraphInk being declared from lowest to highest precedence; reordering it
            // would change which ink wins.
            cell.ink = std::max(cell.ink, here);
        }
    }
    for (GraphCell& cell : cells)
        cell.glyph = braille_code_point(static_cast<unsigned>(cell.glyph));
}

char32_t braille_code_point(unsigned dots)
{
    // Every cell of the pane asks, so the characters are worked out once.
    static const std::array<char32_t, 256> code_points = [] {
        std::array<char32_t, 256> points {};
        for (unsigned d = 0; d < points.size(); ++d) {
            std::string text = braille_cell(d);
            auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
            // Takes a three-byte UTF-8 sequence apart: E2 A0 81 gives 2000, 800 and 1, together
            // 2801 in hex. Text of another length becomes a blank.
            points[d] = text.size() != 3 ? U' ' : ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        }
        return points;
    }();
    return dots < code_points.size() ? code_points[dots] : U' ';
}
