// The screen is drawn whole from the state on every change; curses sends the
// terminal only what differs.
#include "editor_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <curses.h>
#include <string>
#include <vector>

#include "editor_graph.h"
#include "screen_layout.h"
#include "terminal_signals.h"

namespace {

constexpr short HEAT_PAIR = 1; // pairs 1 to heat_levels()
constexpr short HIGHLIGHT_PAIR = 40;
constexpr short REFERENCE_PAIR = 41;
constexpr short CURVE_PAIR = 42;
constexpr char DIFFERENCE_MARK = '*';
constexpr char32_t BRAILLE_FIRST = U'\u2800';

ColorDepth screen_depth = ColorDepth::None;

void put_text(int row, int column, const std::string& text, int width)
{
    if (width <= 0)
        return;
    mvaddnstr(row, column, text.c_str(), width);
}

void draw_grid(const EditorState& state, MapTable table, const PaneRect& pane)
{
    bool active = state.cursor.table == table;
    int rows = table_rows(table), columns = table_columns(table);
    attr_t title_attr = active ? A_BOLD : A_NORMAL;
    attron(title_attr);
    put_text(pane.top, pane.left, std::string(table_title(table)) + " table", pane.columns);
    attroff(title_attr);
    char text[8];
    for (int c = 0; c < columns; ++c) {
        std::snprintf(text, sizeof text, "%3d", c);
        put_text(pane.top + 1, pane.left + GRID_LABEL_COLUMNS + GRID_CELL_COLUMNS * c, text, 3);
    }
    Selection selection = active_selection(state);
    for (int r = 0; r < rows; ++r) {
        int y = pane.top + GRID_HEADER_ROWS + r;
        std::snprintf(text, sizeof text, "%2d", r);
        put_text(y, pane.left, text, 2);
        for (int c = 0; c < columns; ++c) {
            Cell cell {table, r, c};
            int x = pane.left + GRID_LABEL_COLUMNS + GRID_CELL_COLUMNS * c;
            mvaddch(y, x, differs_from_reference(state, cell) ? DIFFERENCE_MARK : ' ');
            std::uint8_t value = state.session.byte(cell);
            attr_t attr = A_NORMAL;
            short pair = 0;
            if (screen_depth != ColorDepth::None)
                pair = static_cast<short>(HEAT_PAIR + heat_level(value, screen_depth));
            // Reversed, a selected cell shows its heat colour as text on the
            // plain background: apart from the grid however the colours run.
            bool coloured = screen_depth != ColorDepth::None;
            if (active && state.selecting && selection.contains(cell))
                attr |= coloured ? A_REVERSE : A_UNDERLINE;
            if (active && cell == state.cursor)
                attr |= A_REVERSE | A_BOLD | (coloured ? A_UNDERLINE : A_NORMAL);
            if (state.session.changed(cell))
                attr |= A_BOLD;
            std::snprintf(text, sizeof text, "%02X", value);
            attr_set(attr, pair, nullptr);
            mvaddstr(y, x + 1, text);
            attr_set(A_NORMAL, 0, nullptr);
        }
    }
}

std::string graph_caption(const EditorState& state, int timing_top)
{
    const Cell& c = state.cursor;
    char scale[16];
    std::snprintf(scale, sizeof scale, "%02X", timing_top);
    if (c.table == MapTable::Timing)
        return "Timing row " + std::to_string(c.row) + " (bright) and column " + std::to_string(c.column) +
               ", 00 to " + scale;
    bool per_column = state.orientation == CurveOrientation::PerColumn;
    return std::string("Fuel, a curve per ") + (per_column ? "column" : "row") + ", " +
           (per_column ? "column " + std::to_string(c.column) : "row " + std::to_string(c.row)) + " bright (g: per " +
           (per_column ? "row" : "column") + ")";
}

double cell_aspect(const TerminalSize& size)
{
    if (size.x_pixels <= 0 || size.y_pixels <= 0)
        return DEFAULT_CELL_ASPECT;
    return double(size.y_pixels) / size.rows / (double(size.x_pixels) / size.columns);
}

// What the graph pane's picture depends on: a key that changes none of it
// (a move along the highlighted curve) draws nothing again.
struct GraphInputs {
    MapTables tables;
    MapTable table;
    int first; // the timing row, or the highlighted fuel curve
    int second; // the timing column
    CurveOrientation orientation;
    int dots_wide;
    int dots_high;

    friend bool operator==(const GraphInputs&, const GraphInputs&) = default;
};

// The graph draws what the grids show, the bytes the image gets: a file's -1
// is drawn as FF, in the edited map and the reference alike.
MapTables tables_of(const MapBytes& bytes)
{
    MapTables tables;
    for (std::size_t r = 0; r < tables.timing.size(); ++r)
        std::copy(bytes.timing[r].begin(), bytes.timing[r].end(), tables.timing[r].begin());
    for (std::size_t r = 0; r < tables.fuel.size(); ++r)
        std::copy(bytes.fuel[r].begin(), bytes.fuel[r].end(), tables.fuel[r].begin());
    return tables;
}

GraphInputs graph_inputs(const EditorState& state, const BraillePicture& picture)
{
    const Cell& c = state.cursor;
    bool timing = c.table == MapTable::Timing;
    bool per_column = state.orientation == CurveOrientation::PerColumn;
    return {tables_of(state.session.bytes()), c.table, timing || !per_column ? c.row : c.column, timing ? c.column : 0,
            state.orientation, picture.dots_wide, picture.dots_high};
}


cchar_t make_graph_character(GraphInk ink, char32_t glyph)
{
    attr_t attr = A_NORMAL;
    short pair = 0;
    switch (ink) {
    case GraphInk::Highlight:
        attr = A_BOLD;
        pair = screen_depth == ColorDepth::None ? 0 : HIGHLIGHT_PAIR;
        break;
    case GraphInk::Reference:
        attr = A_DIM;
        pair = screen_depth == ColorDepth::None ? 0 : REFERENCE_PAIR;
        break;
    case GraphInk::Plain:
        pair = screen_depth == ColorDepth::None ? 0 : CURVE_PAIR;
        break;
    case GraphInk::Grid:
        attr = A_DIM;
        break;
    case GraphInk::Blank:
        break;
    }
    wchar_t text[2] = {static_cast<wchar_t>(glyph), 0};
    cchar_t character;
    setcchar(&character, text, attr, pair, nullptr);
    return character;
}

// Making a character costs more than the rest of a cell's work, and a pane
// has thousands of cells: each braille glyph in each ink is made once.
const cchar_t& graph_character(const GraphCell& cell)
{
    constexpr int INKS = int(GraphInk::Highlight) + 1;
    static std::array<std::array<std::optional<cchar_t>, 256>, INKS> made;
    static ColorDepth made_for = screen_depth;
    static cchar_t other;
    if (made_for != screen_depth) {
        made = {};
        made_for = screen_depth;
    }
    char32_t dots = cell.glyph - BRAILLE_FIRST;
    if (cell.glyph < BRAILLE_FIRST || dots > 0xFF) {
        other = make_graph_character(cell.ink, cell.glyph);
        return other;
    }
    std::optional<cchar_t>& character = made[std::size_t(cell.ink)][dots];
    if (!character)
        character = make_graph_character(cell.ink, cell.glyph);
    return *character;
}

void draw_graph(const EditorState& state, const PaneRect& pane, const TerminalSize& size, bool braille)
{
    static EditorGraph graph;
    static std::vector<GraphCell> cells;
    static std::optional<GraphInputs> drawn;
    static int timing_top = 0;
    if (pane.columns == 0)
        return;
    BraillePicture picture = graph_picture(pane, cell_aspect(size));
    GraphInputs inputs = graph_inputs(state, picture);
    if (!drawn || !(*drawn == inputs)) {
        const Cell& c = state.cursor;
        MapTables reference = state.reference ? tables_of(state.reference->bytes) : MapTables {};
        if (c.table == MapTable::Timing) {
            const TimingTable* shown = state.reference && state.reference->timing ? &reference.timing : nullptr;
            timing_top = timing_scale_top(inputs.tables.timing, shown);
            draw_timing_view(graph, inputs.tables.timing, shown, c.row, c.column);
        } else {
            const FuelTable* shown = state.reference && state.reference->fuel ? &reference.fuel : nullptr;
            draw_fuel_view(graph, inputs.tables.fuel, shown, state.orientation, c.row, c.column);
        }
        // Pooled only where it can be shown; the caption needs the scale alone.
        if (braille)
            compose_graph_cells(graph, picture, cells);
        drawn = inputs;
    }
    put_text(pane.top, pane.left, graph_caption(state, timing_top), pane.columns);
    if (!braille) {
        put_text(pane.top + 2, pane.left, "(the graph needs braille characters: a UTF-8 locale, not the Linux console)", pane.columns);
        return;
    }
    int cells_wide = (picture.dots_wide + 1) / 2;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        int y = pane.top + 1 + int(i) / cells_wide;
        int x = pane.left + picture.left_column + int(i) % cells_wide;
        const GraphCell& cell = cells[i];
        // The screen was erased to blanks: only the cells with dots are written.
        if (cell.ink != GraphInk::Blank)
            mvadd_wch(y, x, &graph_character(cell));
    }
}

// The message of the last command goes to the right end, over the fields if
// the line is short; the cell's own fields at the left stay.
void draw_status(const EditorState& state, int row, int columns)
{
    std::string line = status_line(state);
    std::string right = state.prompt != Prompt::None ? "" : !state.message.empty() ? state.message : "? help";
    auto width = static_cast<std::size_t>(columns);
    if (!right.empty()) {
        std::size_t room = width > right.size() + 2 ? width - right.size() - 2 : 0;
        if (line.size() > room)
            line.resize(room);
        line += std::string(width - std::min(width, line.size() + right.size()), ' ') + right;
    }
    line.resize(width, ' ');
    attron(A_REVERSE);
    put_text(row, 0, line, columns);
    attroff(A_REVERSE);
}

void draw_help(int columns, int rows)
{
    int width = std::min(columns - 2, 78), height = std::min(rows - 2, HELP_LINE_COUNT + 5);
    int left = (columns - width) / 2, top = (rows - height) / 2;
    for (int y = 0; y < height; ++y)
        mvhline(top + y, left, ' ', width);
    mvhline(top, left, ACS_HLINE, width);
    mvhline(top + height - 1, left, ACS_HLINE, width);
    mvvline(top, left, ACS_VLINE, height);
    mvvline(top, left + width - 1, ACS_VLINE, height);
    mvaddch(top, left, ACS_ULCORNER);
    mvaddch(top, left + width - 1, ACS_URCORNER);
    mvaddch(top + height - 1, left, ACS_LLCORNER);
    mvaddch(top + height - 1, left + width - 1, ACS_LRCORNER);
    attron(A_BOLD);
    put_text(top + 1, left + 2, "mapedit keys (any key closes this)", width - 4);
    attroff(A_BOLD);
    for (int i = 0; i < HELP_LINE_COUNT && i + 4 < height; ++i) {
        char text[128];
        std::snprintf(text, sizeof text, "%-26s %s", HELP_LINES[i].keys, HELP_LINES[i].what);
        put_text(top + 3 + i, left + 2, text, width - 4);
    }
}

}

ColorDepth start_editor_colors()
{
    bool colour = has_colors() && start_color() == OK;
    screen_depth = color_depth(colour, colour ? COLORS : 0, std::getenv("NO_COLOR"));
    if (screen_depth == ColorDepth::None)
        return screen_depth;
    use_default_colors();
    for (int level = 0; level < heat_levels(screen_depth); ++level) {
        HeatColor color = heat_color(level, screen_depth);
        init_pair(static_cast<short>(HEAT_PAIR + level), color.foreground, color.background);
    }
    bool many = screen_depth == ColorDepth::Many;
    init_pair(HIGHLIGHT_PAIR, many ? 202 : COLOR_RED, -1);
    init_pair(REFERENCE_PAIR, many ? 244 : COLOR_BLUE, -1);
    init_pair(CURVE_PAIR, many ? 39 : COLOR_CYAN, -1);
    return screen_depth;
}

void draw_editor(const EditorState& state, const TerminalSize& size, bool braille)
{
    erase();
    ScreenLayout layout = screen_layout(size.columns, size.rows, cell_aspect(size));
    if (!layout.fits) {
        put_text(0, 0, "The window is too small for mapedit: it needs 78 by 17, or 47 by 29.", size.columns);
        put_text(1, 0, "q quits.", size.columns);
    } else {
        draw_grid(state, MapTable::Timing, layout.timing);
        draw_grid(state, MapTable::Fuel, layout.fuel);
        draw_graph(state, layout.graph, size, braille);
        draw_status(state, layout.status_row, size.columns);
        if (state.help)
            draw_help(size.columns, size.rows);
    }
    // A stop waits until the frame is out, so no escape sequence is cut in two.
    StopsHeld whole_frame;
    refresh();
}
