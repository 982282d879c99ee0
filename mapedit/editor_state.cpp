// Keys to edits, moves and prompts.
#include "editor_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "editor_units.h"
#include "grid_axes.h"
#include "hex_format.h"
#include "hex_scan.h"
#include "image_export.h"
#include "intel_hex.h"
#include "screen_layout.h"
#include "screen_text.h"
#include "text_input.h"
#include "unit_text.h"
#include "unit_values.h"

namespace {

// Sizes of the joint numbering that cell_at and index_of share: timing cells take 0 to
// TIMING_CELLS - 1 and fuel cells follow up to CELL_COUNT - 1.
constexpr int TIMING_CELLS = table_cells(MapTable::Timing);
constexpr int CELL_COUNT = TIMING_CELLS + table_cells(MapTable::Fuel);
// Both limits count bytes of state.typed, not characters. parse_percent also refuses a text longer
// than MAX_TYPED.
constexpr std::size_t MAX_TYPED = 12;
constexpr std::size_t MAX_PATH_TYPED = 4096;

// Every cell in one order, timing first, row by row: for stepping through differences.
Cell cell_at(int index)
{
    // The index must lie from 0 to CELL_COUNT - 1; nothing here checks it, so next_difference
    // wraps its index before calling.
    MapTable table = index < TIMING_CELLS ? MapTable::Timing : MapTable::Fuel;
    if (table == MapTable::Fuel)
        index -= TIMING_CELLS;
    // Row by row: in a table of 16 columns, offset 35 gives row 2 (35 / 16) and column 3 (35 %
    // 16).
    return {table, index / table_columns(table), index % table_columns(table)};
}

// The inverse of cell_at; both must keep the same order, or stepping through differences would
// skip or repeat cells.
int index_of(Cell cell)
{
    int first = cell.table == MapTable::Timing ? 0 : TIMING_CELLS;
    return first + cell.row * table_columns(cell.table) + cell.column;
}

std::string hex2(int value)
{
    // The mask keeps the low byte, so the result stands for 00 to FF whatever int comes in.
    // Callers that want a single digit take substr(1) of it.
    return hex_text(static_cast<unsigned>(value & 0xFF)).c_str();
}

// Drops both flags together; the anchor may keep its old value, because active_selection reads it
// just while selecting is set.
void clear_selection(EditorState& state)
{
    state.selecting = false;
    state.selection_sticks = false;
}

// An extending move starts a selection or stretches the one there is. A plain move drops the
// selection unless it sticks, in which case the selection stretches as well, since the cursor is
// one of its corners.
void move_cursor(EditorState& state, int rows, int columns, bool extend)
{
    if (extend && !state.selecting) {
        state.selecting = true;
        // Taken before the cursor moves, so the cell the move started from belongs to the
        // selection.
        state.anchor = state.cursor;
    } else if (!extend && !state.selection_sticks) {
        clear_selection(state);
    }
    Cell& c = state.cursor;
    // Clamping stops the cursor at the table's edge. A plain move against the edge leaves the
    // cursor in place but has already dropped a selection that does not stick.
    c.row = std::clamp(c.row + rows, 0, table_rows(c.table) - 1);
    c.column = std::clamp(c.column + columns, 0, table_columns(c.table) - 1);
}

// Unlike move_cursor this does not clamp: the row and column must lie within the cursor's table.
// run_command passes 0, the last index or the current one.
void jump_cursor(EditorState& state, int row, int column)
{
    if (!state.selection_sticks)
        clear_selection(state);
    state.cursor.row = row;
    state.cursor.column = column;
}

void go_to(EditorState& state, Cell cell)
{
    // The position being left is parked in other_cursor, so SwitchTable returns to it. The swap
    // also keeps the two cursors in different tables; the cell asked for then overwrites the one
    // swapped in.
    if (cell.table != state.cursor.table)
        std::swap(state.cursor, state.other_cursor);
    // The anchor may lie in the table just left, and a selection must not span two tables.
    clear_selection(state);
    state.cursor = cell;
}

std::string cells_text(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " cell" : " cells");
}

// Runs an operation on the active selection, remembers it for repeat() and builds the message, for
// example "Added 1: 3 cells changed, 1 cell clamped at FF". The clamp counts are added whether or
// not a byte changed.
void run_edit(EditorState& state, const EditOperation& operation, const std::string& what)
{
    Selection selection = active_selection(state);
    // Interpolation needs cells between ends, so a single cell is turned down here, before
    // last_edit is set; Repeat then still holds the edit before it.
    if (operation.kind == EditKind::Interpolate && selection.rows() == 1 && selection.columns() == 1) {
        state.message = "Select a line or a rectangle first (v or Shift+arrows)";
        return;
    }
    state.last_edit = RepeatableEdit {operation, what};
    // Counted before the edit, because it works from the bytes as they stand and the edit replaces
    // them.
    ClampCount clamped = count_clamped(state.session.bytes(), selection, operation);
    const EditStep& step = state.session.edit(selection, operation);
    state.message = step.empty() ? what + ": nothing changed" : what + ": " + cells_text(step.size()) + " changed";
    if (clamped.at_high > 0)
        state.message += ", " + cells_text(std::size_t(clamped.at_high)) + " clamped at FF";
    if (clamped.at_low > 0)
        state.message += ", " + cells_text(std::size_t(clamped.at_low)) + " clamped at 00";
}

// The selection the step was made on comes back, the cursor at its far corner.
void select(EditorState& state, const Selection& selection)
{
    Cell first {selection.table, selection.first_row, selection.first_column};
    Cell last {selection.table, selection.last_row, selection.last_column};
    // go_to clears the selection, so the flag and the anchor have to be set after it. A step on a
    // single cell leaves just the cursor there.
    go_to(state, last);
    if (first != last) {
        state.selecting = true;
        state.anchor = first;
    }
}

// Shared by undo and redo: a null record means there was no step to take, and then the cursor and
// the selection stay as they are.
void show_step(EditorState& state, const EditRecord* record, const char* done, const char* none)
{
    if (!record) {
        state.message = none;
        return;
    }
    // Moves to the place of the change, switching tables if need be, so the user sees what was
    // undone or redone.
    select(state, record->selection);
    state.message = std::string(done) + " " + cells_text(record->step.size());
}

void copy(EditorState& state)
{
    Selection selection = active_selection(state);
    // The block is kept in two forms: state.copied is what Paste writes back, state.clipboard is
    // the same block as text.
    state.copied = copy_block(state.session.bytes(), selection);
    state.clipboard = block_text(state.copied);
    state.message = "Copied " + std::to_string(selection.rows()) + " by " + std::to_string(selection.columns()) +
                    " (also to the clipboard as tab-separated hex)";
}

void paste_block(EditorState& state, const CellBlock& block, const char* what)
{
    // The plan is worked out from the current bytes and the cursor before anything changes. It
    // carries the step to apply, the rectangle covered and the number of values that fell outside
    // the table.
    PastePlan plan = plan_paste(state.session.bytes(), block, state.cursor);
    // Just plan.step is moved from; plan.covered and plan.clipped are still read for the message
    // below. Applying the whole block as one step lets a single undo take it back.
    const EditStep& step = state.session.apply(std::move(plan.step), plan.covered);
    state.message = std::string(what) + " " + std::to_string(plan.covered.rows()) + " by " +
                    std::to_string(plan.covered.columns()) + ": " +
                    (step.empty() ? "nothing changed" : cells_text(step.size()) + " changed");
    if (plan.clipped > 0)
        state.message += ", " + std::to_string(plan.clipped) + (plan.clipped == 1 ? " value" : " values") +
                         " beyond the table's edge left out";
}

void repeat(EditorState& state)
{
    if (!state.last_edit) {
        state.message = "Nothing to repeat yet";
        return;
    }
    // A copy, because run_edit takes its arguments by reference and assigns state.last_edit while
    // it still needs them. The edit runs on the selection active now, not on the one it was first
    // made on.
    RepeatableEdit last = *state.last_edit;
    run_edit(state, last.operation, last.what);
}

void start_prompt(EditorState& state, Prompt prompt);

// The image W merges into: the reference when it is one, else the one asked for.
const EpromImage* merge_base(const EditorState& state, std::string& path)
{
    // A reference loaded from an image wins over a base image given at the prompt. The pointer
    // returned points into the state, so it holds until that reference or base image is replaced.
    // Null means neither is there, and the caller has to ask for one.
    if (state.reference && state.reference->image) {
        path = state.reference->path;
        return &*state.reference->image;
    }
    path = state.base_path;
    return state.base_image ? &*state.base_image : nullptr;
}

void load_base_image(EditorState& state, const std::string& path)
{
    auto input = std::make_unique<TextInput>();
    if (!open_text_input(*input, path.c_str())) {
        state.message = "Could not open the base image " + shown_name(path);
        return;
    }
    // Loaded into a local first, so a file that fails to parse leaves an earlier base image and
    // its path untouched.
    EpromImage image;
    Failure failure = try_load_intel_hex(*input, image);
    // Closed before the outcome is looked at, so the failing path closes the input too.
    close_text_input(*input);
    if (failure.failed()) {
        state.message = shown_name(path) + ": " + failure.text();
        return;
    }
    state.base_image = image;
    // The path has to be copied before start_prompt runs: finish_prompt passes state.typed itself
    // by reference, and start_prompt clears it.
    state.base_path = path;
    // Goes straight on to the question for the output name. The base image stays in the state, so
    // later writes skip the question for it.
    start_prompt(state, Prompt::ImageName);
}

void write_image(EditorState& state, const std::string& output)
{
    std::string base_path;
    const EpromImage* base = merge_base(state, base_path);
    if (!base) {
        state.message = "No base image to merge into";
        return;
    }
    // The map is saved first, so the image matches the map file that the message names "as saved".
    // If the save fails, no image is written; a save that would need writing in place also ends
    // here with its error, since the question about that is asked in save().
    if (state.session.unsaved()) {
        Failure error = state.session.save();
        if (error.failed()) {
            state.message = error.text();
            return;
        }
    }
    Failure error = write_merged_image(*base, state.session.document().tables, output, base_path, state.session.path());
    state.message = error.failed() ? shown_name(error.text())
                                   : shown_name("Wrote " + output + ": mapmerge " + base_path + " " +
                                                state.session.path() + ", as saved");
}

// Searches both tables in the order of cell_at, forwards for direction 1 and backwards for -1,
// wrapping round at the ends.
void next_difference(EditorState& state, int direction)
{
    if (!state.reference) {
        state.message = "No reference map (mapedit MAP REFERENCE)";
        return;
    }
    int start = index_of(state.cursor);
    // Starts at the neighbour and comes to the cursor's own cell last, at k = CELL_COUNT. If that
    // cell is the sole difference it is still found, instead of the message that there are none.
    for (int k = 1; k <= CELL_COUNT; ++k) {
        // The % of a negative number is negative or zero in C++, hence the added CELL_COUNT. Going
        // back from index 0: -1 % CELL_COUNT is -1, plus CELL_COUNT gives the last fuel cell.
        Cell cell = cell_at(((start + direction * k) % CELL_COUNT + CELL_COUNT) % CELL_COUNT);
        if (differs_from_reference(state, cell)) {
            go_to(state, cell);
            return;
        }
    }
    state.message = "No differences from the reference";
}

void start_prompt(EditorState& state, Prompt prompt);

// How long an answer may grow: a name or a path, else a number.
std::size_t typed_limit(Prompt prompt)
{
    return prompt == Prompt::SaveAsPath || prompt == Prompt::ImageName || prompt == Prompt::BaseImage ? MAX_PATH_TYPED
                                                                                                     : MAX_TYPED;
}

// After a save: the outcome, and a restored recovery file has done its work.
void saved(EditorState& state, const Failure& error, const std::string& done)
{
    state.message = error.failed() ? error.text() : done;
    // The recovery file goes just after a save that succeeded. After a failed one the file and
    // restored_from both stay, so the next success in here can still remove it.
    if (!error.failed() && !state.restored_from.empty()) {
        unlink(state.restored_from.c_str());
        state.restored_from.clear();
    }
}

void save(EditorState& state)
{
    if (!state.session.unsaved()) {
        state.message = "Nothing to save: no changes";
        return;
    }
    Failure error = state.session.save();
    // A failure that writing in place could get round becomes a question, answered in
    // answer_in_place; other failures go to saved() as a message.
    if (error.failed() && state.session.save_needs_in_place()) {
        // Asked once: a yes holds for the rest of the session.
        state.prompt = Prompt::ConfirmInPlace;
        state.typed.clear();
        return;
    }
    saved(state, error, "Saved " + state.session.path());
}

void answer_in_place(EditorState& state, KeyPress press)
{
    state.prompt = Prompt::None;
    // Keys that are not characters become 0, which matches no answer, so Esc and the arrows leave
    // the file alone. The answers depend on case: S saves as, s does not.
    int c = press.key == Key::Character ? press.character : 0;
    if (c == 'y') {
        // The permission must come before the second save, which would otherwise fail the same way
        // and ask the question again.
        state.session.allow_in_place();
        save(state);
    } else if (c == 'S') {
        start_prompt(state, Prompt::SaveAsPath);
    } else {
        state.message = "Not saved: the file is as it was";
    }
}

void save_as(EditorState& state)
{
    state.prompt = Prompt::None;
    // Enter on an empty line counts as changing one's mind; the session is not asked to write.
    if (state.typed.empty()) {
        state.message = "Not saved: no path given";
        return;
    }
    saved(state, state.session.save_as(state.typed), "Saved as " + state.typed);
}

void answer_restore(EditorState& state, KeyPress press)
{
    state.prompt = Prompt::None;
    int c = press.key == Key::Character ? press.character : 0;
    // Copied out before recovery_found is cleared, as the branches below still need the path.
    // Clearing it first means the offer is closed whatever the answer, even when the file then
    // fails to load.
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
    // Read into a document of its own, so a recovery file that cannot be loaded leaves the
    // session's bytes alone.
    MapDocument recovered;
    Failure error = load_map_document(path, recovered);
    if (error.failed()) {
        state.message = "Could not restore " + path + ": " + error.text();
        return;
    }
    const EditStep& step = state.session.restore(bytes_of(recovered.tables));
    // Remembered so that saved() deletes the recovery file once the restored edits are safely in a
    // map file; until then it stays on disk.
    state.restored_from = path;
    state.message = "Restored " + cells_text(step.size()) + " from " + path + "; w saves them";
}

void start_prompt(EditorState& state, Prompt prompt)
{
    state.prompt = prompt;
    state.typed.clear();
    // One past the newest answer, which stands for the empty line: the first Up shows the newest
    // answer. The answers are kept apart by prompt.
    state.answer_at = state.answers[std::size_t(prompt)].size();
}

// Up and Down step through the prompt's earlier answers; past the newest
// the line is empty again.
void recall_answer(EditorState& state, int direction)
{
    const std::vector<std::string>& answers = state.answers[std::size_t(state.prompt)];
    // At the oldest answer already; answer_at is a std::size_t, so going below 0 would wrap to a
    // huge index.
    if (direction < 0 && state.answer_at == 0)
        return;
    if (direction > 0 && state.answer_at >= answers.size())
        return;
    // With two answers, answer_at starts at 2; Up gives 1 (the newest), then 0, and Down goes back
    // through 1 to 2, the empty line. Whatever was typed before is replaced, not kept.
    state.answer_at = direction < 0 ? state.answer_at - 1 : state.answer_at + 1;
    state.typed = state.answer_at < answers.size() ? answers[state.answer_at] : "";
}

void remember_answer(EditorState& state, Prompt prompt)
{
    std::vector<std::string>& answers = state.answers[std::size_t(prompt)];
    // Skips empty lines and a repeat of the newest answer. Older duplicates stay: +5, 10, +5 makes
    // three entries.
    if (state.typed.empty() || (!answers.empty() && answers.back() == state.typed))
        return;
    answers.push_back(state.typed);
}

// Enter on a prompt: the edit it asked for, or a message why not.
// Sets the selection to the byte nearest the typed value in units, with a
// message that names the byte and says when the value lay beyond 00 or FF.
void set_in_units(EditorState& state, const std::string& typed)
{
    const TableDefinition& table = state.definition.table(state.cursor.table);
    // Parsed before anything is touched, so a typing error changes no byte.
    std::optional<double> value = parse_decimal(typed);
    if (!value) {
        state.message = "Not a value in " + (table.unit.empty() ? std::string("units") : table.unit) + ": " + typed;
        return;
    }
    // The byte comes from the definition's scaling, so the value set can differ from the one
    // typed; the message shows the value of the chosen byte.
    UnitsByte nearest = byte_for_units(table, *value);
    std::string hex = hex_text(nearest.byte).c_str();
    // Goes to the session directly rather than through run_edit, so last_edit stays what it was.
    const EditStep& step = state.session.edit(active_selection(state), EditOperation::set(nearest.byte));
    std::string shown = with_unit(value_text(table, nearest.byte), table.unit);
    state.message = "Set to " + hex + " = " + shown
                  + (step.empty() ? ": nothing changed" : ": " + std::to_string(step.size()) + (step.size() == 1 ? " cell" : " cells") + " changed");
    // The end is named by its byte, 00 or FF, which holds for a scale that falls as the byte rises
    // too.
    if (nearest.clamped)
        state.message += ", " + typed + " lies beyond " + (nearest.byte == 0 ? "00" : "FF");
}

void finish_prompt(EditorState& state)
{
    Prompt prompt = state.prompt;
    // Cleared before the answer is acted on, because acting may open the next prompt:
    // load_base_image asks for the image name, and clearing later would close that question.
    state.prompt = Prompt::None;
    // Done before the answer is checked, so a mistyped one can be brought back with Up and
    // corrected.
    remember_answer(state, prompt);
    if (prompt == Prompt::GoToCell) {
        // The cursor's table settles what a row and column mean; an address finds its own table.
        std::optional<Cell> cell = parse_cell(state.typed, state.cursor.table);
        if (!cell)
            state.message = "Not a cell: row and column (5 6) or an address (0x0C4A): " + state.typed;
        else
            go_to(state, *cell);
        return;
    }
    if (prompt == Prompt::SaveAsPath) {
        save_as(state);
        return;
    }
    if (prompt == Prompt::BaseImage) {
        if (state.typed.empty())
            state.message = "Not written: no base image";
        else
            load_base_image(state, state.typed);
        return;
    }
    if (prompt == Prompt::ImageName) {
        // An empty answer accepts the default name that status_line offers in the prompt.
        write_image(state, state.typed.empty() ? default_image_name(state.session.path()) : state.typed);
        return;
    }
    if (prompt == Prompt::ScalePercent) {
        std::optional<double> percent = parse_percent(state.typed);
        if (!percent) {
            state.message = "Not a percentage (105 scales to 105 %, +5 or -5 changes by 5 %): " + state.typed;
            return;
        }
        // Reading typed[0] is in order here, as parse_percent has already turned down an empty
        // text.
        bool relative = state.typed[0] == '+' || state.typed[0] == '-';
        // The operation gets the full percentage while the message keeps what was typed: +5 scales
        // to 105 and reads "Changed by +5 %".
        run_edit(state, scale_operation(state.definition.table(state.cursor.table), *percent),
                 relative ? "Changed by " + state.typed + " %" : "Scaled to " + state.typed + " %");
        return;
    }
    bool add = prompt == Prompt::AddAmount;
    // A value to set is read in units when the table shows them; an amount to add is hex in either
    // case.
    if (!add && shows_units(state, state.cursor.table)) {
        set_in_units(state, state.typed);
        return;
    }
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

// The three questions come first and act on a single key without Enter. The other prompts collect
// a line in state.typed until Enter or Esc.
EditorAction prompt_key(EditorState& state, KeyPress press)
{
    if (state.prompt == Prompt::ConfirmRestore) {
        answer_restore(state, press);
        return EditorAction::None;
    }
    if (state.prompt == Prompt::ConfirmInPlace) {
        answer_in_place(state, press);
        return EditorAction::None;
    }
    if (state.prompt == Prompt::ConfirmQuit) {
        // Cleared before save() is called below, since save() may open the question about writing
        // in place.
        state.prompt = Prompt::None;
        int c = press.key == Key::Character ? press.character : 0;
        if (c == 'y' || c == 'Y')
            return EditorAction::Quit;
        if (c == 'w') {
            save(state);
            // Quits just when the save left nothing unsaved. After a failure, or while the
            // question about writing in place is open, the editor stays; a y to that question
            // saves but does not quit.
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
    } else if (press.key == Key::Up || press.key == Key::Down) {
        recall_answer(state, press.key == Key::Up ? -1 : 1);
    } else if (state.prompt == Prompt::SaveAsPath || state.prompt == Prompt::ImageName ||
               state.prompt == Prompt::BaseImage) {
        // A path may hold blanks and UTF-8, not control characters.
        if (press.key == Key::Character && press.character >= ' ' && press.character != 0x7F &&
            press.character < 0x100 && state.typed.size() < typed_limit(state.prompt))
            state.typed += static_cast<char>(press.character);
    } else if (press.key == Key::Character && press.character >= ' ' && press.character < 0x7F &&
               (press.character != ' ' || state.prompt == Prompt::GoToCell || state.prompt == Prompt::ImageName) &&
               state.typed.size() < typed_limit(state.prompt)) {
        // Plain ASCII for the prompts that are not paths. GoToCell takes blanks because parse_cell
        // parts the row from the column by them.
        state.typed += static_cast<char>(press.character);
    }
    return EditorAction::None;
}

void type_digit(EditorState& state, int digit)
{
    // -1 means no digit is waiting. The first digit changes no byte yet; status_line shows it as
    // typed.
    if (state.pending_digit < 0) {
        state.pending_digit = digit;
        return;
    }
    // The first digit is the high one: A then 5 gives 10 * 16 + 5 = 165, that is A5.
    int value = state.pending_digit * 16 + digit;
    state.pending_digit = -1;
    state.last_edit = RepeatableEdit {EditOperation::set(value), "Set to " + hex2(value)};
    // Writes the cursor's cell alone, even with a selection active, whereas repeating the edit
    // goes through run_edit and fills the whole selection.
    state.session.edit(Selection::single(state.cursor), EditOperation::set(value));
}

EditorAction run_command(EditorState& state, KeyCommand command);

}

// Opens the question that answer_restore answers. It needs no typed line, so the text and the
// history of answers are left alone.
void offer_recovery(EditorState& state, const std::string& path)
{
    state.recovery_found = path;
    state.prompt = Prompt::ConfirmRestore;
}

Selection active_selection(const EditorState& state)
{
    // Anchor and cursor must lie in the same table. That holds because go_to and SwitchTable drop
    // the selection when the table changes, and a drag stops at its own table.
    return state.selecting ? Selection::between(state.anchor, state.cursor) : Selection::single(state.cursor);
}

std::optional<std::uint8_t> reference_byte(const EditorState& state, Cell cell)
{
    if (!state.reference)
        return std::nullopt;
    // A reference file may hold just one of the tables; for the other there is no byte to compare,
    // which must not be taken for a byte of 00.
    bool held = cell.table == MapTable::Timing ? state.reference->timing : state.reference->fuel;
    if (!held)
        return std::nullopt;
    return state.reference->bytes.get(cell);
}

bool differs_from_reference(const EditorState& state, Cell cell)
{
    std::optional<std::uint8_t> reference = reference_byte(state, cell);
    // The first test asks whether there is a reference byte, not whether it is nonzero, so a
    // reference of 00 is compared like the rest.
    return reference && *reference != state.session.byte(cell);
}

namespace {

// In a window too small to draw: quitting (and its question, which the
// screen shows) and nothing else, so no key edits or saves unseen.
EditorAction small_window_key(EditorState& state, KeyPress press)
{
    // The quit question works as it does in a full window, so w saves and quits from here too.
    if (state.prompt == Prompt::ConfirmQuit)
        return prompt_key(state, press);
    // The key is read as a command even if a text prompt was open, so q quits here instead of
    // being typed into a line nobody can see.
    if (key_command(press).command != Command::Quit) {
        state.message = "Only q acts until the window is larger";
        return EditorAction::None;
    }
    state.help = false;
    // Help, an open prompt and a waiting digit all give way to quitting, and are gone if the user
    // then chooses to stay.
    state.prompt = Prompt::None;
    state.pending_digit = -1;
    if (!state.session.unsaved())
        return EditorAction::Quit;
    start_prompt(state, Prompt::ConfirmQuit);
    return EditorAction::None;
}

}

// The order of the tests decides who gets the key: a window too small, then the help, then an open
// prompt, and last the commands.
EditorAction handle_key(EditorState& state, KeyPress press)
{
    // A message lives until the next key; whatever runs below may set a new one.
    state.message.clear();
    if (state.too_small)
        return small_window_key(state, press);
    if (state.help) {
        // Page by page where the window is too short for the whole list; Esc closes at once.
        if (press.key != Key::Escape && state.help_rows > 0 && (state.help_page + 1) * state.help_rows < HELP_LINE_COUNT) {
            // With 30 lines and 12 rows: 1 * 12 and 2 * 12 are below 30, so two keys turn to the
            // pages 1 and 2; then 3 * 12 is not, and the next key closes the help.
            ++state.help_page;
            return EditorAction::None;
        }
        state.help = false;
        state.help_page = 0;
        return EditorAction::None;
    }
    if (state.prompt != Prompt::None)
        return prompt_key(state, press);

    KeyCommand command = key_command(press);
    int dropped = -1; // a first digit no second one followed
    // A second digit needs the first one left in place for type_digit. Other commands, even a key
    // without a meaning, end the entry before they run, so a later digit starts afresh.
    if (command.command != Command::HexDigit) {
        dropped = state.pending_digit;
        state.pending_digit = -1;
    }
    EditorAction action = run_command(state, command);
    if (dropped >= 0) {
        // hex2 gives two characters such as 0A; the second one is the digit as typed.
        std::string digit = hex2(dropped).substr(1);
        // Put in front of the command's own message rather than replacing it, as the command has
        // run all the same.
        state.message = "Digit " + digit + " not set: a cell takes two digits, such as 0" + digit +
                        (state.message.empty() ? "" : "; " + state.message);
    }
    return action;
}

namespace {

// Carries out one command outside any prompt. Most work on the state here; quitting, redrawing and
// switching reloads are returned as actions for the caller to carry out.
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
        // Must go with the swap: the anchor belongs to the table being left.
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
            // A selection started this way sticks, so plain moves and jumps stretch it until it is
            // toggled off, cancelled or dropped by going to another place.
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
    case Command::SaveAs:
        start_prompt(state, Prompt::SaveAsPath);
        break;
    case Command::Redraw:
        return EditorAction::Redraw;
    case Command::Copy:
        copy(state);
        break;
    case Command::Paste:
        // An empty block means no copy has been made in this session; Paste uses this block, not
        // the terminal's clipboard, whose text comes in through handle_paste.
        if (state.copied.rows.empty())
            state.message = "Nothing copied yet (y copies)";
        else
            paste_block(state, state.copied, "Pasted");
        break;
    case Command::Repeat:
        repeat(state);
        break;
    case Command::GoToCell:
        start_prompt(state, Prompt::GoToCell);
        break;
    case Command::WriteImage: {
        std::string base_path;
        // With a base image at hand the output name is asked for at once; otherwise the base comes
        // first and load_base_image goes on to the name. The path filled in here is not needed.
        start_prompt(state, merge_base(state, base_path) ? Prompt::ImageName : Prompt::BaseImage);
        break;
    }
    case Command::CycleView:
        if (!state.reference) {
            state.message = "No reference map to compare with (mapedit MAP REFERENCE)";
            break;
        }
        // Steps to the next view and from Percent back to the first one, so Percent has to stay
        // the last enumerator of CellView.
        state.view = CellView((int(state.view) + 1) % (int(CellView::Percent) + 1));
        state.message = std::string("The cells show ") +
                        (state.view == CellView::Values ? "the values" : view_name(state.view)) + " (r: next)";
        break;
    case Command::ToggleZoom:
        state.full_range = !state.full_range;
        state.message = state.full_range ? "Graph from 00 to FF (z: the data's band)" : "Graph zoomed to the data (z: 00 to FF)";
        break;
    case Command::ToggleMouse:
        state.mouse = !state.mouse;
        state.message = state.mouse ? "Mouse on: click moves, drag selects" : "Mouse off: the terminal selects text";
        break;
    case Command::Quit:
        // Without unsaved changes there is nothing to ask; otherwise prompt_key decides once the
        // question is answered.
        if (!state.session.unsaved())
            return EditorAction::Quit;
        start_prompt(state, Prompt::ConfirmQuit);
        break;
    case Command::ToggleReloads:
        return EditorAction::ToggleReloads;
    case Command::Help:
        state.help = true;
        break;
    case Command::ToggleUnits:
        if (!state.definition.given()) {
            state.message = "No definition (mapedit -d FILE MAP): the grids show bytes only";
            break;
        }
        state.units = !state.units;
        state.message = state.units ? "Values in units" : "Values in hex";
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

int help_rows_for(int window_rows)
{
    // Capped at the length of the list in a tall window and never below 1, so handle_key's paging
    // always moves on. With 24 window rows and a list of 30 lines: min(22, 35) - 4 = 18 rows. With
    // 3 rows: 1 - 4 = -3, raised to 1.
    return std::clamp(std::min(window_rows - 2, HELP_LINE_COUNT + 5) - 4, 1, HELP_LINE_COUNT);
}

// Gives a mark or sign and two characters, or three characters for the special cases, so the
// grid's columns line up in each view.
std::string cell_text(const EditorState& state, Cell cell)
{
    int value = state.session.byte(cell);
    std::optional<std::uint8_t> reference = reference_byte(state, cell);
    char text[16]; // a mark and a hex_text at its longest
    // Without a reference byte the views have nothing to compare, so the cell's value is shown
    // whichever view is chosen.
    if (!reference || state.view == CellView::Values) {
        std::snprintf(text, sizeof text, "%c%s", reference && *reference != value ? '*' : ' ',
                      hex_text(static_cast<unsigned>(value)).c_str());
        return text;
    }
    // Positive when the map lies above the reference: 20 against 30 in hex gives -16, shown as -10
    // in the difference view.
    int difference = value - *reference;
    switch (state.view) {
    case CellView::Reference:
        std::snprintf(text, sizeof text, "%c%s", difference != 0 ? '*' : ' ', hex_text(*reference).c_str());
        return text;
    case CellView::Difference:
        if (difference == 0)
            return "  0";
        std::snprintf(text, sizeof text, "%c%s", difference < 0 ? '-' : '+',
                      hex_text(static_cast<unsigned>(std::abs(difference))).c_str());
        return text;
    case CellView::Percent: {
        if (difference == 0)
            return "  0";
        // A percentage of zero does not exist and would divide by zero. The value is above 00
        // here, as equal bytes returned just before, so it shows as a rise too large to print.
        if (*reference == 0)
            return "+++";
        // Rounded half away from zero, in integers.
        int percent = (200 * difference + (difference < 0 ? -*reference : *reference)) / (2 * *reference);
        // Two digits are all that fit beside the sign. 45 against 40 gives (1000 + 40) / 80 = 13,
        // shown as +13, and 35 against 40 gives -1040 / 80 = -13.
        if (percent > 99)
            return "+++";
        if (percent < -99)
            return "---";
        // A small difference can round to 0 and prints as " +0", which still tells it from the "
        // 0" of equal bytes.
        std::snprintf(text, sizeof text, "%+3d", percent);
        return text;
    }
    case CellView::Values:
        break;
    }
    return "   ";
}

bool shows_units(const EditorState& state, MapTable table)
{
    // Asked table by table, because a definition may describe one table and not the other; that
    // one stays in hex.
    return state.units && state.definition.table(table).given;
}

std::string shown_cell_text(const EditorState& state, Cell cell, int width)
{
    std::string text = cell_text(state, cell); // the mark or sign, and two characters
    // Units replace the text just where cell_text shows the map's own value. The reference,
    // difference and per cent views keep their text.
    bool value_shown = !reference_byte(state, cell) || state.view == CellView::Values;
    if (shows_units(state, cell.table) && value_shown) {
        // One column of the width is kept for the mark, which is then put back in front of the
        // value.
        std::string value = fitted_value_text(state.definition.table(cell.table), state.session.byte(cell), width - 1);
        text = text.substr(0, 1) + value;
    }
    // Pads on the left so the values line up at the right; a text already as wide or wider is
    // returned uncut.
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// The view that shows plain values has an empty name, so callers such as CycleView supply their
// own words for it.
const char* view_name(CellView view)
{
    switch (view) {
    case CellView::Reference:
        return "reference";
    case CellView::Difference:
        return "difference";
    case CellView::Percent:
        return "difference %";
    case CellView::Values:
        break;
    }
    return "";
}

ByteRange8 table_range(const MapBytes& bytes, MapTable table)
{
    // Starts turned inside out, so the first cell sets both ends; after that low is at most high.
    ByteRange8 range {255, 0};
    for_each_cell(table, [&](Cell cell) {
        range.low = std::min<int>(range.low, bytes.get(cell));
        range.high = std::max<int>(range.high, bytes.get(cell));
    });
    return range;
}

std::string grid_file_name(const EditorState& state, MapTable table, int width)
{
    if (width <= 0)
        return "";
    if (table == MapTable::Timing)
        return fitted_name(shown_name(state.session.path()), width);
    if (!state.reference)
        return "";
    // "vs stock.hex" fits beside the fuel table's title and its heat key.
    const std::string label = "vs ";
    // Below 7 columns, 3 for the label and 4 for the name, nothing is shown rather than a useless
    // stub.
    if (width < int(label.size()) + 4)
        return "";
    return label + fitted_name(shown_name(state.reference->path), width - int(label.size()));
}

// An open prompt takes the whole line, with "_" marking where typing goes on. Otherwise the line
// describes the cursor's cell and adds parts for the reference, selection, waiting digit, unsaved
// changes and link as they apply.
std::string status_line(const EditorState& state)
{
    switch (state.prompt) {
    case Prompt::AddAmount:
        return "Add to the selection (hex, -FF to +FF), Enter: " + state.typed + "_";
    case Prompt::SetValue:
        if (shows_units(state, state.cursor.table)) {
            const std::string& unit = state.definition.table(state.cursor.table).unit;
            return "Set the selection to (in " + (unit.empty() ? std::string("units") : unit) + "), Enter: " +
                   state.typed + "_";
        }
        return "Set the selection to (hex, 00 to FF), Enter: " + state.typed + "_";
    case Prompt::ScalePercent:
        // With a scale in the definition the percentage applies to values in units, not to raw
        // bytes, so the prompt says so.
        if (state.definition.table(state.cursor.table).scaled)
            return "Scale the selection's values in units by per cent (100 keeps them), Enter: " + state.typed + "_";
        return "Scale the selection by per cent (100 keeps it), Enter: " + state.typed + "_";
    case Prompt::ConfirmRestore:
        return "Unsaved edits of an earlier session: r restores them, d deletes them, other keys leave them in " +
               state.recovery_found;
    case Prompt::GoToCell:
        return "Go to row and column (5 6) or address (0x0C4A), Enter: " + state.typed + "_";
    case Prompt::BaseImage:
        return "Write the image: the Intel HEX image to merge into (mapmerge's HexFile), Enter: " +
               shown_name(state.typed) + "_";
    case Prompt::ImageName:
        return "Save, then write the image to (Enter: " + shown_name(default_image_name(state.session.path())) +
               "): " + shown_name(state.typed) + "_";
    case Prompt::ConfirmInPlace:
        return "The folder takes no new file: y writes in place (not atomic: a crash can leave half a file), "
               "S saves as, other keys leave it";
    case Prompt::SaveAsPath:
        return "Save as (a path; Esc cancels), Enter: " + state.typed + "_";
    case Prompt::ConfirmQuit:
        return "Unsaved changes. Quit without saving? y quits, w saves and quits, any other key stays";
    case Prompt::None:
        break;
    }
    const Cell& c = state.cursor;
    int value = state.session.byte(c);
    char text[160];
    std::string line;
    // Asks the table's definition and not state.units, so switching the grids back to hex does not
    // change this line.
    if (std::optional<std::string> units = units_status(state.definition.table(c.table), c, state.session.byte(c))) {
        std::snprintf(text, sizeof text, "  %s  opened %s", hex_address_text(static_cast<unsigned>(cell_address(c))).c_str(),
                      hex_text(image_byte(state.session.opened_value(c))).c_str());
        line = *units + text;
    } else {
        std::snprintf(text, sizeof text, "%s row %d col %d  %s  %s = %d  opened %s", table_title(c.table), c.row,
                      c.column, hex_address_text(static_cast<unsigned>(cell_address(c))).c_str(),
                      hex_text(static_cast<unsigned>(value)).c_str(), value,
                      hex_text(image_byte(state.session.opened_value(c))).c_str());
        line = text;
    }
    if (std::optional<std::uint8_t> reference = reference_byte(state, c)) {
        int difference = value - *reference;
        // The sign is printed on its own because hex_text takes an unsigned number; equal bytes
        // show a plus sign.
        std::snprintf(text, sizeof text, "  ref %s %c%s", hex_text(*reference).c_str(), difference < 0 ? '-' : '+',
                      hex_text(static_cast<unsigned>(std::abs(difference))).c_str());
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

void handle_paste(EditorState& state, std::string_view text)
{
    state.message.clear();
    state.pending_digit = -1;
    // Pasted text is a block of cells, so it is neither typed into a prompt nor applied behind the
    // help.
    if (state.help || state.prompt != Prompt::None) {
        state.message = "Paste ignored: finish the prompt first";
        return;
    }
    CellBlock block;
    std::string why;
    // Parsed in full before anything changes; a text that is no block leaves the bytes and the
    // selection alone and says why.
    if (!parse_block_text(text, block, why)) {
        state.message = why;
        return;
    }
    clear_selection(state);
    paste_block(state, block, "Pasted");
}

// Turns a screen position into the cell under it, or nothing for the header, the row labels and
// places outside the grid. left and top are the grid's corner on the screen.
std::optional<Cell> grid_cell_at(MapTable table, int left, int top, int column, int row, GridShape shape)
{
    int r = row - top - shape.header_rows;
    int offset = column - left - shape.label_columns;
    // The offset has to be tested before the division: -1 / 4 is 0 in C++, so a click on the row
    // labels would land in column 0.
    if (r < 0 || r >= table_rows(table) || offset < 0)
        return std::nullopt;
    // The full width of a cell counts, its padding included: with 4 screen columns to a cell,
    // offset 9 is column 2.
    int c = offset / shape.cell_columns;
    if (c >= table_columns(table))
        return std::nullopt;
    return Cell {table, r, c};
}

void handle_mouse(EditorState& state, const MouseEvent& event, const ScreenLayout& layout)
{
    if (!layout.fits)
        return;
    const PaneRect& graph = layout.graph;
    bool over_graph = event.column >= graph.left && event.column < graph.left + graph.columns &&
                      event.row >= graph.top && event.row < graph.top + graph.rows;
    if (state.help || state.prompt != Prompt::None)
        return;
    if (event.kind == MouseKind::WheelUp || event.kind == MouseKind::WheelDown) {
        // Either wheel direction flips the curves, as there are just two orientations, and this
        // happens while the cursor is in the fuel table.
        if (over_graph && state.cursor.table == MapTable::Fuel)
            state.orientation = state.orientation == CurveOrientation::PerColumn ? CurveOrientation::PerRow
                                                                                 : CurveOrientation::PerColumn;
        return;
    }
    if (event.kind == MouseKind::Release) {
        state.dragging = false;
        return;
    }
    std::optional<Cell> cell = grid_cell_at(MapTable::Timing, layout.timing.left, layout.timing.top, event.column,
                                            event.row, layout.timing_shape);
    if (!cell)
        cell = grid_cell_at(MapTable::Fuel, layout.fuel.left, layout.fuel.top, event.column, event.row,
                            layout.fuel_shape);
    if (event.kind == MouseKind::Press) {
        state.message.clear();
        state.pending_digit = -1;
        // A press outside both grids starts no drag, so moving onto a grid afterwards selects
        // nothing.
        state.dragging = cell.has_value();
        // Puts the cursor where the button went down and drops any selection; the first drag event
        // takes that cell as its anchor.
        if (cell)
            go_to(state, *cell);
        return;
    }
    // A drag extends from where the button went down, within that table.
    if (!state.dragging || !cell || cell->table != state.cursor.table)
        return;
    if (!state.selecting) {
        state.selecting = true;
        // A dragged selection does not stick: the next plain arrow key drops it, as after Shift
        // and arrows.
        state.selection_sticks = false;
        state.anchor = state.cursor;
    }
    // Set directly, because go_to would clear the selection the drag is stretching.
    state.cursor = *cell;
}

// Reads either two numbers, row then column from 0, in the given table, or an address with 0x,
// which picks its table itself. "5 6" is row 5, column 6.
std::optional<Cell> parse_cell(std::string_view text, MapTable table)
{
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    // Blanks at both ends go first, so an address is recognised by its first two characters.
    text = text.substr(start, text.find_last_not_of(' ') - start + 1);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::optional<int> address = scan_hex_word(text, 4);
        if (!address)
            return std::nullopt;
        for (MapTable t : {MapTable::Timing, MapTable::Fuel}) {
            AddressRange span = table_span(t);
            // The last address belongs to the table. The distance from the first, divided by the
            // columns, gives the row, and the remainder gives the column.
            if (*address >= span.first && *address <= span.last) {
                int index = *address - span.first;
                return Cell {t, index / table_columns(t), index % table_columns(t)};
            }
        }
        return std::nullopt;
    }
    int numbers[2] = {0, 0};
    int count = 0;
    bool in_number = false;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            if (!in_number) {
                // A third number makes the text ambiguous, so the whole text is refused rather
                // than cut off.
                if (count == 2)
                    return std::nullopt;
                ++count;
                in_number = true;
            }
            int& n = numbers[count - 1];
            n = n * 10 + (ch - '0');
            // Checked after each digit, so a long run of digits stops here before n can overflow;
            // leading zeros do no harm.
            if (n > 99)
                return std::nullopt;
        } else if (ch == ' ' || ch == ',') {
            in_number = false;
        } else {
            return std::nullopt;
        }
    }
    // Both numbers must be there and lie within the table. They cannot be negative, as a minus
    // sign was refused above.
    if (count != 2 || numbers[0] >= table_rows(table) || numbers[1] >= table_columns(table))
        return std::nullopt;
    return Cell {table, numbers[0], numbers[1]};
}

std::string default_image_name(const std::string& map_path)
{
    std::size_t slash = map_path.rfind('/');
    std::size_t dot = map_path.rfind('.');
    std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    // The dot must come after the first character of the name itself. "maps/a.map" becomes
    // "maps/a.hex", while in "v1.2/fuel" the dot belongs to the folder and the result is
    // "v1.2/fuel.hex".
    bool has_extension = dot != std::string::npos && dot > name; // ".map" is a name, not an extension
    return (has_extension ? map_path.substr(0, dot) : map_path) + ".hex";
}

std::optional<int> parse_hex_amount(std::string_view text, bool signed_allowed)
{
    int sign = 1;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        // A value to set has no sign, so "+10" is refused there instead of being read as 10.
        if (!signed_allowed)
            return std::nullopt;
        sign = text[0] == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    std::optional<int> value = scan_hex_word(text, 2);
    if (!value)
        return std::nullopt;
    // "-1A" is read as 1A, 26, and comes back as -26.
    return sign * *value;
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
    // The amount is a plain decimal, without a second sign.
    if (text.empty() || text[0] == '+' || text[0] == '-')
        return std::nullopt;
    std::optional<double> amount = parse_decimal(text);
    if (!amount)
        return std::nullopt;
    // "105" stays 105, "+5" becomes 105 and "-5" becomes 95.
    double percent = sign == 0 ? *amount : 100 + sign * *amount;
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    // "-100" gives 0 and passes, "-101" gives -1 and does not.
    if (!(percent >= 0 && percent <= 1000))
        return std::nullopt;
    return percent;
}
