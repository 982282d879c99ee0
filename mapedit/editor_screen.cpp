// The screen is drawn whole from the state on every change; curses sends the
// terminal only what differs.
#include "editor_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <curses.h>
#include <string>
#include <vector>

#include "curses_screen.h"
#include "hex_format.h"
#include "screen_layout.h"
#include "screen_text.h"
#include "terminal_signals.h"

namespace {


constexpr int HEAT_KEY_COLUMNS = 6; // " 0B-2A"

short heat_pair(int value, const ByteRange8& range, ColorDepth depth)
{
    return depth == ColorDepth::None ? 0 : static_cast<short>(HEAT_PAIR + heat_level(value, range.low, range.high, depth));
}

// The table's name, bold when the cursor is in it, what the cells show, the
// file's name, and at the right end the heat map's key: the table's lowest
// and highest value in their colours.
void draw_grid_title(const EditorState& state, MapTable table, const PaneRect& pane, bool active,
                     const ByteRange8& range, ColorDepth depth)
{
    std::string name = std::string(table_title(table)) + " table";
    if (state.view != CellView::Values && state.reference)
        name += std::string(", ") + view_name(state.view);
    attr_t title_attr = active ? A_BOLD : A_NORMAL;
    attron(title_attr);
    put_text(pane.top, pane.left, name, pane.columns);
    attroff(title_attr);
    int used = int(name.size()) + 1;
    int key = depth == ColorDepth::None ? 0 : HEAT_KEY_COLUMNS;
    int room = pane.columns - used - key;
    put_text(pane.top, pane.left + used, grid_file_name(state, table, room), room);
    if (key == 0)
        return;
    int x = pane.left + pane.columns - HEAT_KEY_COLUMNS + 1;
    attr_set(A_NORMAL, heat_pair(range.low, range, depth), nullptr);
    mvaddstr(pane.top, x, hex_text(unsigned(range.low)).c_str());
    attr_set(A_NORMAL, 0, nullptr);
    mvaddch(pane.top, x + 2, '-');
    attr_set(A_NORMAL, heat_pair(range.high, range, depth), nullptr);
    mvaddstr(pane.top, x + 3, hex_text(unsigned(range.high)).c_str());
    attr_set(A_NORMAL, 0, nullptr);
}

void draw_grid(const EditorState& state, MapTable table, const PaneRect& pane, const GridAxes& axes, ColorDepth depth)
{
    bool active = state.cursor.table == table;
    int rows = table_rows(table), columns = table_columns(table);
    const GridShape& shape = axes.shape;
    ByteRange8 range = table_range(state.session.bytes(), table);
    draw_grid_title(state, table, pane, active, range, depth);
    int headers = pane.top + shape.header_rows - 1;
    if (!axes.axis_line.empty())
        put_text(headers - 1, pane.left,
                 int(axes.axis_line.size()) <= pane.columns ? axes.axis_line : axes.short_axis_line, pane.columns);
    char text[16];
    for (int c = 0; c < columns; ++c) {
        std::snprintf(text, sizeof text, "%*s", shape.cell_columns, axes.column_labels[std::size_t(c)].c_str());
        put_text(headers, pane.left + shape.label_columns + shape.cell_columns * c, text, shape.cell_columns);
    }
    Selection selection = active_selection(state);
    for (int r = 0; r < rows; ++r) {
        std::snprintf(text, sizeof text, "%*s", shape.label_columns, axes.row_labels[std::size_t(r)].c_str());
        put_text(pane.top + shape.header_rows + r, pane.left, text, shape.label_columns);
    }
    for_each_cell(table, [&](Cell cell) {
        int y = pane.top + shape.header_rows + cell.row;
        int x = pane.left + shape.label_columns + shape.cell_columns * cell.column;
        std::uint8_t value = state.session.byte(cell);
        attr_t attr = A_NORMAL;
        short pair = heat_pair(value, range, depth);
        // Reversed, a selected cell shows its heat colour as text on the
        // plain background: apart from the grid however the colours run.
        bool coloured = depth != ColorDepth::None;
        if (active && state.selecting && selection.contains(cell))
            attr |= coloured ? A_REVERSE : A_UNDERLINE;
        // The cursor's cell in the terminal's own colours, reversed: the
        // strongest contrast there is, whatever the heat around it.
        if (active && cell == state.cursor) {
            attr = A_REVERSE | A_BOLD;
            pair = 0;
        }
        if (state.session.changed(cell))
            attr |= A_BOLD;
        // The mark before the value takes the cell's colours, so it reads as
        // that cell's and not its left neighbour's.
        attr_set(attr, pair, nullptr);
        mvaddstr(y, x, shown_cell_text(state, cell, shape.cell_columns).c_str());
        attr_set(A_NORMAL, 0, nullptr);
    });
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

void draw_help(const EditorState& state, int columns, int rows)
{
    int width = std::min(columns - 2, HELP_BOX_WIDTH), height = std::min(rows - 2, HELP_LINE_COUNT + 5);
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
    int per_page = help_rows_for(rows);
    int pages = (HELP_LINE_COUNT + per_page - 1) / per_page;
    int page = std::min(state.help_page, pages - 1);
    std::string title = pages == 1 ? "mapedit keys (any key closes this)"
                        : page + 1 < pages
                            ? "mapedit keys, " + std::to_string(page + 1) + " of " + std::to_string(pages) +
                                  " (any key: more, Esc closes)"
                            : "mapedit keys, " + std::to_string(page + 1) + " of " + std::to_string(pages) +
                                  " (any key closes this)";
    put_text(top + 1, left + 2, title, width - 4);
    attroff(A_BOLD);
    for (int n = 0; n < per_page; ++n) {
        int i = page * per_page + n;
        if (i >= HELP_LINE_COUNT)
            break;
        char text[160];
        std::snprintf(text, sizeof text, "%-*s %s", HELP_KEYS_WIDTH, HELP_LINES[i].keys, HELP_LINES[i].what);
        put_text(top + 3 + n, left + 2, text, width - 4);
    }
}

}

ColorDepth EditorScreen::start_colors()
{
    bool colour = has_colors() && start_color() == OK;
    depth_ = color_depth(colour, colour ? COLORS : 0, std::getenv("NO_COLOR"));
    if (depth_ == ColorDepth::None)
        return depth_;
    use_default_colors();
    for (int level = 0; level < heat_levels(depth_); ++level) {
        HeatColor color = heat_color(level, depth_);
        init_pair(static_cast<short>(HEAT_PAIR + level), color.foreground, color.background);
    }
    bool many = depth_ == ColorDepth::Many;
    // Inks that read on a dark background and on a light one alike: no cyan
    // or yellow on white, no dark blue on black.
    init_pair(HIGHLIGHT_PAIR, many ? 196 : COLOR_RED, -1);
    init_pair(REFERENCE_PAIR, many ? 244 : -1, -1);
    init_pair(CURVE_PAIR, many ? 33 : COLOR_BLUE, -1);
    return depth_;
}

void EditorScreen::draw(const EditorState& state, const TerminalSize& size, bool braille)
{
    erase();
    GridsLayout grids = grids_layout(&state.definition, size.columns, size.rows, cell_aspect(size));
    const ScreenLayout& layout = grids.layout;
    if (!layout.fits) {
        WindowCells wide = smallest_window(GridArrangement::SideBySide);
        WindowCells tall = smallest_window(GridArrangement::Stacked);
        char text[112];
        std::snprintf(text, sizeof text, "The window is too small for mapedit: it needs %d by %d, or %d by %d. q quits.",
                      wide.columns, wide.rows, tall.columns, tall.rows);
        // Wrapped, so a narrow window shows all of it.
        std::vector<std::string> lines = wrap_words(text, size.columns);
        for (std::size_t i = 0; i < lines.size() && int(i) < size.rows; ++i)
            put_text(int(i), 0, lines[i], size.columns);
        // The question q asks, or what a key said, at the bottom: never acted on unseen.
        std::string asked = state.prompt == Prompt::ConfirmQuit ? status_line(state) : state.message;
        std::vector<std::string> below = wrap_words(asked, size.columns);
        int first = std::max(int(lines.size()), size.rows - int(below.size()));
        for (std::size_t i = 0; i < below.size() && first + int(i) < size.rows; ++i)
            put_text(first + int(i), 0, below[i], size.columns);
    } else {
        draw_grid(state, MapTable::Timing, layout.timing, grids.timing, depth_);
        draw_grid(state, MapTable::Fuel, layout.fuel, grids.fuel, depth_);
        graph_.draw(state, layout.graph, size, braille, depth_);
        draw_status(state, layout.status_row, size.columns);
        if (state.help)
            draw_help(state, size.columns, size.rows);
    }
    // A stop waits until the frame is out, so no escape sequence is cut in two.
    StopsHeld whole_frame;
    refresh();
}
