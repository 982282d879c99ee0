// Keys to edits, moves and prompts.
#include "editor_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "hex_scan.h"
#include "screen_text.h"

namespace {

constexpr int TIMING_CELLS = table_cells(MapTable::Timing);
constexpr int CELL_COUNT = TIMING_CELLS + table_cells(MapTable::Fuel);
constexpr std::size_t MAX_TYPED = 12;

// Every cell in one order, timing first, row by row: for stepping through differences.
Cell cell_at(int index)
{
    MapTable table = index < TIMING_CELLS ? MapTable::Timing : MapTable::Fuel;
    if (table == MapTable::Fuel)
        index -= TIMING_CELLS;
    return {table, index / table_columns(table), index % table_columns(table)};
}

int index_of(Cell cell)
{
    int first = cell.table == MapTable::Timing ? 0 : TIMING_CELLS;
    return first + cell.row * table_columns(cell.table) + cell.column;
}

std::string hex2(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

void clear_selection(EditorState& state)
{
    state.selecting = false;
    state.selection_sticks = false;
}

void move_cursor(EditorState& state, int rows, int columns, bool extend)
{
    if (extend && !state.selecting) {
        state.selecting = true;
        state.anchor = state.cursor;
    } else if (!extend && !state.selection_sticks) {
        clear_selection(state);
    }
    Cell& c = state.cursor;
    c.row = std::clamp(c.row + rows, 0, table_rows(c.table) - 1);
    c.column = std::clamp(c.column + columns, 0, table_columns(c.table) - 1);
}

void jump_cursor(EditorState& state, int row, int column)
{
    if (!state.selection_sticks)
        clear_selection(state);
    state.cursor.row = row;
    state.cursor.column = column;
}

void go_to(EditorState& state, Cell cell)
{
    if (cell.table != state.cursor.table)
        std::swap(state.cursor, state.other_cursor);
    clear_selection(state);
    state.cursor = cell;
}

std::string cells_text(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " cell" : " cells");
}

void run_edit(EditorState& state, const EditOperation& operation, const std::string& what)
{
    Selection selection = active_selection(state);
    if (operation.kind == EditKind::Interpolate && selection.rows() == 1 && selection.columns() == 1) {
        state.message = "Select a line or a rectangle first (v or Shift+arrows)";
        return;
    }
    ClampCount clamped = count_clamped(state.session.bytes(), selection, operation);
    const EditStep& step = state.session.edit(selection, operation);
    state.message = step.empty() ? what + ": nothing changed" : what + ": " + cells_text(step.size()) + " changed";
    if (clamped.at_high > 0)
        state.message += ", " + cells_text(std::size_t(clamped.at_high)) + " clamped at FF";
    if (clamped.at_low > 0)
        state.message += ", " + cells_text(std::size_t(clamped.at_low)) + " clamped at 00";
}

void show_step(EditorState& state, const EditStep* step, const char* done, const char* none)
{
    if (!step) {
        state.message = none;
        return;
    }
    go_to(state, step->front().cell);
    state.message = std::string(done) + " " + cells_text(step->size());
}

void next_difference(EditorState& state, int direction)
{
    if (!state.reference) {
        state.message = "No reference map (mapedit MAP REFERENCE)";
        return;
    }
    int start = index_of(state.cursor);
    for (int k = 1; k <= CELL_COUNT; ++k) {
        Cell cell = cell_at(((start + direction * k) % CELL_COUNT + CELL_COUNT) % CELL_COUNT);
        if (differs_from_reference(state, cell)) {
            go_to(state, cell);
            return;
        }
    }
    state.message = "No differences from the reference";
}

void save(EditorState& state)
{
    if (!state.session.unsaved()) {
        state.message = "Nothing to save: no changes";
        return;
    }
    Failure error = state.session.save();
    state.message = error.failed() ? error.text() : "Saved " + state.session.path();
    if (!error.failed() && !state.restored_from.empty()) {
        unlink(state.restored_from.c_str());
        state.restored_from.clear();
    }
}

void answer_restore(EditorState& state, KeyPress press)
{
    state.prompt = Prompt::None;
    int c = press.key == Key::Character ? press.character : 0;
    std::string path = state.recovery_found;
    state.recovery_found.clear();
    if (c == 'd') {
        state.message = unlink(path.c_str()) == 0 ? "Deleted " + path : "Could not delete " + path;
        return;
    }
    if (c != 'r') {
        state.message = "Left " + path + " as it is";
        return;
    }
    MapDocument recovered;
    Failure error = load_map_document(path, recovered);
    if (error.failed()) {
        state.message = "Could not restore " + path + ": " + error.text();
        return;
    }
    const EditStep& step = state.session.restore(bytes_of(recovered.tables));
    state.restored_from = path;
    state.message = "Restored " + cells_text(step.size()) + " from " + path + "; w saves them";
}

void start_prompt(EditorState& state, Prompt prompt)
{
    state.prompt = prompt;
    state.typed.clear();
}

// Enter on a prompt: the edit it asked for, or a message why not.
void finish_prompt(EditorState& state)
{
    Prompt prompt = state.prompt;
    state.prompt = Prompt::None;
    if (prompt == Prompt::ScalePercent) {
        std::optional<double> percent = parse_percent(state.typed);
        if (!percent) {
            state.message = "Not a percentage (105 scales to 105 %, +5 or -5 changes by 5 %): " + state.typed;
            return;
        }
        bool relative = state.typed[0] == '+' || state.typed[0] == '-';
        run_edit(state, EditOperation::scale(*percent),
                 relative ? "Changed by " + state.typed + " %" : "Scaled to " + state.typed + " %");
        return;
    }
    bool add = prompt == Prompt::AddAmount;
    std::optional<int> amount = parse_hex_amount(state.typed, add);
    if (!amount) {
        state.message = std::string(add ? "Not an amount from -FF to +FF: " : "Not a value from 00 to FF: ") + state.typed;
        return;
    }
    if (add)
        run_edit(state, EditOperation::add(*amount), "Added " + state.typed);
    else
        run_edit(state, EditOperation::set(*amount), "Set to " + hex2(*amount));
}

EditorAction prompt_key(EditorState& state, KeyPress press)
{
    if (state.prompt == Prompt::ConfirmRestore) {
        answer_restore(state, press);
        return EditorAction::None;
    }
    if (state.prompt == Prompt::ConfirmQuit) {
        state.prompt = Prompt::None;
        int c = press.key == Key::Character ? press.character : 0;
        if (c == 'y' || c == 'Y')
            return EditorAction::Quit;
        if (c == 'w') {
            save(state);
            return state.session.unsaved() ? EditorAction::None : EditorAction::Quit;
        }
        state.message = "Not quit";
        return EditorAction::None;
    }
    if (press.key == Key::Escape) {
        state.prompt = Prompt::None;
        state.message = "Cancelled";
    } else if (press.key == Key::Enter) {
        finish_prompt(state);
    } else if (press.key == Key::Backspace) {
        if (!state.typed.empty())
            state.typed.pop_back();
    } else if (press.key == Key::Character && press.character > ' ' && press.character < 0x7F &&
               state.typed.size() < MAX_TYPED) {
        state.typed += static_cast<char>(press.character);
    }
    return EditorAction::None;
}

void type_digit(EditorState& state, int digit)
{
    if (state.pending_digit < 0) {
        state.pending_digit = digit;
        return;
    }
    int value = state.pending_digit * 16 + digit;
    state.pending_digit = -1;
    state.session.edit(Selection::single(state.cursor), EditOperation::set(value));
}

EditorAction run_command(EditorState& state, KeyCommand command);

}

void offer_recovery(EditorState& state, const std::string& path)
{
    state.recovery_found = path;
    state.prompt = Prompt::ConfirmRestore;
}

Selection active_selection(const EditorState& state)
{
    return state.selecting ? Selection::between(state.anchor, state.cursor) : Selection::single(state.cursor);
}

std::optional<std::uint8_t> reference_byte(const EditorState& state, Cell cell)
{
    if (!state.reference)
        return std::nullopt;
    bool held = cell.table == MapTable::Timing ? state.reference->timing : state.reference->fuel;
    if (!held)
        return std::nullopt;
    return state.reference->bytes.get(cell);
}

bool differs_from_reference(const EditorState& state, Cell cell)
{
    std::optional<std::uint8_t> reference = reference_byte(state, cell);
    return reference && *reference != state.session.byte(cell);
}

EditorAction handle_key(EditorState& state, KeyPress press)
{
    state.message.clear();
    if (state.help) {
        state.help = false;
        return EditorAction::None;
    }
    if (state.prompt != Prompt::None)
        return prompt_key(state, press);

    KeyCommand command = key_command(press);
    int dropped = -1; // a first digit no second one followed
    if (command.command != Command::HexDigit) {
        dropped = state.pending_digit;
        state.pending_digit = -1;
    }
    EditorAction action = run_command(state, command);
    if (dropped >= 0) {
        std::string digit = hex2(dropped).substr(1);
        state.message = "Digit " + digit + " not set: a cell takes two digits, such as 0" + digit +
                        (state.message.empty() ? "" : "; " + state.message);
    }
    return action;
}

namespace {

EditorAction run_command(EditorState& state, KeyCommand command)
{
    const Cell& c = state.cursor;
    switch (command.command) {
    case Command::None:
        break;
    case Command::MoveUp:
    case Command::ExtendUp:
        move_cursor(state, -1, 0, command.command == Command::ExtendUp);
        break;
    case Command::MoveDown:
    case Command::ExtendDown:
        move_cursor(state, 1, 0, command.command == Command::ExtendDown);
        break;
    case Command::MoveLeft:
    case Command::ExtendLeft:
        move_cursor(state, 0, -1, command.command == Command::ExtendLeft);
        break;
    case Command::MoveRight:
    case Command::ExtendRight:
        move_cursor(state, 0, 1, command.command == Command::ExtendRight);
        break;
    case Command::FirstRow:
        jump_cursor(state, 0, c.column);
        break;
    case Command::LastRow:
        jump_cursor(state, table_rows(c.table) - 1, c.column);
        break;
    case Command::FirstColumn:
        jump_cursor(state, c.row, 0);
        break;
    case Command::LastColumn:
        jump_cursor(state, c.row, table_columns(c.table) - 1);
        break;
    case Command::SwitchTable:
        clear_selection(state);
        std::swap(state.cursor, state.other_cursor);
        break;
    case Command::HexDigit:
        type_digit(state, command.digit);
        break;
    case Command::StepUp:
        run_edit(state, EditOperation::add(1), "Added 1");
        break;
    case Command::StepDown:
        run_edit(state, EditOperation::add(-1), "Subtracted 1");
        break;
    case Command::ToggleSelection:
        if (state.selecting) {
            clear_selection(state);
        } else {
            state.selecting = state.selection_sticks = true;
            state.anchor = state.cursor;
        }
        break;
    case Command::Cancel:
        clear_selection(state);
        break;
    case Command::AddAmount:
        start_prompt(state, Prompt::AddAmount);
        break;
    case Command::SetValue:
        start_prompt(state, Prompt::SetValue);
        break;
    case Command::ScalePercent:
        start_prompt(state, Prompt::ScalePercent);
        break;
    case Command::Interpolate:
        run_edit(state, EditOperation::interpolate(), "Interpolated");
        break;
    case Command::Smooth:
        run_edit(state, EditOperation::smooth(), "Smoothed");
        break;
    case Command::Undo:
        show_step(state, state.session.undo(), "Undone:", "Nothing to undo");
        break;
    case Command::Redo:
        show_step(state, state.session.redo(), "Redone:", "Nothing to redo");
        break;
    case Command::Save:
        save(state);
        break;
    case Command::Redraw:
        return EditorAction::Redraw;
    case Command::Quit:
        if (!state.session.unsaved())
            return EditorAction::Quit;
        start_prompt(state, Prompt::ConfirmQuit);
        break;
    case Command::ToggleReloads:
        return EditorAction::ToggleReloads;
    case Command::Help:
        state.help = true;
        break;
    case Command::ToggleOrientation:
        state.orientation = state.orientation == CurveOrientation::PerColumn ? CurveOrientation::PerRow
                                                                             : CurveOrientation::PerColumn;
        break;
    case Command::NextDifference:
        next_difference(state, 1);
        break;
    case Command::PreviousDifference:
        next_difference(state, -1);
        break;
    }
    return EditorAction::None;
}

}

std::string grid_file_name(const EditorState& state, MapTable table, int width)
{
    if (width <= 0)
        return "";
    if (table == MapTable::Timing)
        return fitted_name(shown_name(state.session.path()), width);
    if (!state.reference)
        return "";
    const std::string label = "ref ";
    if (width <= int(label.size()))
        return "";
    return label + fitted_name(shown_name(state.reference->path), width - int(label.size()));
}

std::string status_line(const EditorState& state)
{
    switch (state.prompt) {
    case Prompt::AddAmount:
        return "Add to the selection (hex, -FF to +FF), Enter: " + state.typed + "_";
    case Prompt::SetValue:
        return "Set the selection to (hex, 00 to FF), Enter: " + state.typed + "_";
    case Prompt::ScalePercent:
        return "Scale the selection by per cent (100 keeps it), Enter: " + state.typed + "_";
    case Prompt::ConfirmRestore:
        return "Unsaved edits of an earlier session: r restores them, d deletes them, other keys leave them in " +
               state.recovery_found;
    case Prompt::ConfirmQuit:
        return "Unsaved changes. Quit without saving? y quits, w saves and quits, any other key stays";
    case Prompt::None:
        break;
    }
    const Cell& c = state.cursor;
    int value = state.session.byte(c);
    char text[160];
    std::snprintf(text, sizeof text, "%s row %d col %d  0x%04zX  %02X = %d  opened %02X", table_title(c.table),
                  c.row, c.column, cell_address(c), value, value, image_byte(state.session.opened_value(c)));
    std::string line = text;
    if (std::optional<std::uint8_t> reference = reference_byte(state, c)) {
        int difference = value - *reference;
        std::snprintf(text, sizeof text, "  ref %02X %c%02X", *reference, difference < 0 ? '-' : '+',
                      std::abs(difference));
        line += text;
    }
    if (state.selecting) {
        Selection selection = active_selection(state);
        line += "  sel " + std::to_string(selection.rows()) + "x" + std::to_string(selection.columns());
    }
    if (state.pending_digit >= 0)
        line += "  typed " + hex2(state.pending_digit).substr(1) + "_";
    if (state.session.unsaved())
        line += "  [modified]";
    if (!state.link_status.empty())
        line += "  " + state.link_status;
    return line;
}

std::optional<int> parse_hex_amount(std::string_view text, bool signed_allowed)
{
    int sign = 1;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        if (!signed_allowed)
            return std::nullopt;
        sign = text[0] == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (char ch : text) {
        auto u = static_cast<unsigned char>(ch);
        if (!is_hex_digit(u))
            return std::nullopt;
        value = value * 16 + hex_digit_value(u);
    }
    return sign * value;
}

std::optional<double> parse_percent(std::string_view text)
{
    if (text.empty() || text.size() > MAX_TYPED)
        return std::nullopt;
    double sign = 0; // unsigned: scale to the percentage
    if (text[0] == '+' || text[0] == '-') {
        sign = text[0] == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    // Digits and one decimal point only: strtod would take "1e2", "inf" or a sign.
    bool digits = false, point = false;
    for (char ch : text) {
        if (ch == '.' && !point)
            point = true;
        else if (ch >= '0' && ch <= '9')
            digits = true;
        else
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    std::string copy(text);
    double amount = std::strtod(copy.c_str(), nullptr);
    double percent = sign == 0 ? amount : 100 + sign * amount;
    if (!(percent >= 0 && percent <= 1000))
        return std::nullopt;
    return percent;
}
