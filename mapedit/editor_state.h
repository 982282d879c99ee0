// The editor apart from the terminal: the session, the cursor and selection,
// the prompt, and what each key does to them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cell_block.h"
#include "eprom_image.h"
#include "edit_session.h"
#include "fuel_graph.h"
#include "key_commands.h"
#include "map_cells.h"
#include "map_definition.h"
#include "screen_layout.h"
#include "selection.h"

enum class Prompt {
    None,
    AddAmount,
    SetValue,
    ScalePercent,
    GoToCell,
    ImageName,
    BaseImage, // W without an image as reference: the image to merge into
    ConfirmQuit,
    ConfirmRestore, // an earlier session left a recovery file
    ConfirmInPlace, // the folder will not take a new file
    SaveAsPath,
};
// One past the last prompt above: keep it so when adding one.
constexpr int PROMPT_KINDS = int(Prompt::SaveAsPath) + 1;

// A map to compare with: each table only when the reference holds it whole.
struct ReferenceMap {
    std::string path; // as given
    bool timing = false;
    bool fuel = false;
    MapBytes bytes;
    std::optional<EpromImage> image; // when the reference is an Intel HEX image
};

// What the grid's cells show; r cycles through them (with a reference).
enum class CellView : std::uint8_t {
    Values,
    Reference,  // the reference's values
    Difference, // value less the reference's, signed hex
    Percent,    // the same as a share of the reference's value, in per cent
};

// The last operation, for . to repeat with its amount.
struct RepeatableEdit {
    EditOperation operation;
    std::string what; // how its message names it
};

struct EditorState {
    EditSession session;
    std::optional<ReferenceMap> reference;

    Cell cursor {MapTable::Timing, 0, 0};
    Cell other_cursor {MapTable::Fuel, 0, 0}; // where Tab goes back to
    bool selecting = false;
    bool selection_sticks = false; // started with v: plain moves extend it too
    Cell anchor;
    CurveOrientation orientation = CurveOrientation::PerColumn;

    int pending_digit = -1; // the first of two typed hexadecimal digits
    Prompt prompt = Prompt::None;
    std::string typed;      // the answer to the prompt so far
    std::string message;    // the outcome of the last command, until the next key
    bool help = false;
    int help_page = 0; // the page of the key list shown
    int help_rows = 0; // key lines a page holds in the window: help_rows_for its height

    bool too_small = false;     // the window cannot show the grids: only quitting acts

    MapDefinition definition; // what the tables mean; empty: none given
    bool units = false;       // the defined grids show values in units, not hex (x switches)

    std::string recovery_found; // a recovery file left by an earlier session, offered at start
    std::string restored_from;  // the recovery file restored: removed once the edits are saved
    std::string link_status; // the emulator's line, or empty without one

    // Each prompt's answers, oldest first, and which one Up or Down shows
    // (the size: the line being typed).
    std::array<std::vector<std::string>, PROMPT_KINDS> answers;
    std::size_t answer_at = 0;

    CellBlock copied;
    std::string clipboard; // text for the terminal's clipboard, sent and cleared by the loop
    std::optional<RepeatableEdit> last_edit;
    CellView view = CellView::Values;
    bool full_range = false;   // the graph's value axis from 00 to FF, not zoomed to the data
    std::optional<EpromImage> base_image; // W's base when the reference is no image
    std::string base_path;
    bool mouse = true;         // mouse capture wanted
    bool dragging = false;     // the left button went down on a cell
};

// A mouse report, in the window's cells from 0.
enum class MouseKind : std::uint8_t {
    Press,   // the left button
    Drag,    // moved with it down
    Release,
    WheelUp,
    WheelDown,
};

struct MouseEvent {
    MouseKind kind;
    int column;
    int row;
};

// Offers the recovery file found at start: the editor opens on its question.
void offer_recovery(EditorState& state, const std::string& path);

// What the loop around the state must do after a key.
enum class EditorAction {
    None,
    Redraw, // the whole terminal again, as after a resize
    Quit,
    ToggleReloads, // the emulator's reload on every change
};

EditorAction handle_key(EditorState& state, KeyPress press);

// A bracketed paste: its text is values for the cells from the cursor, never
// keys. One undo step; a value that is not hex refuses it all.
void handle_paste(EditorState& state, std::string_view text);

// A click on a cell moves the cursor there, a drag from it selects, the
// wheel over the graph pane turns the fuel graph's curves; elsewhere nothing.
void handle_mouse(EditorState& state, const MouseEvent& event, const ScreenLayout& layout);

// The cell of a grid drawn with its top-left corner at (left, top) under
// the window cell (column, row), the difference mark before a value included.
std::optional<Cell> grid_cell_at(MapTable table, int left, int top, int column, int row, GridShape shape = {});

// The selection, or the cursor's cell alone.
Selection active_selection(const EditorState& state);

// Whether the reference holds the cell's table, and its byte there.
std::optional<std::uint8_t> reference_byte(const EditorState& state, Cell cell);
bool differs_from_reference(const EditorState& state, Cell cell);

// What a grid's title line shows after the table's name, in at most width
// characters: the map's file name beside the timing table, "vs" and the
// reference's beside the fuel table (nothing without one), made safe to show.
std::string grid_file_name(const EditorState& state, MapTable table, int width);

// How many lines of the key list a window of that many rows shows at once.
int help_rows_for(int window_rows);

// A cell as the grid shows it in the state's view: three characters, the
// difference mark ('*') or a blank before a value of two hex digits, or a
// signed difference ("+1B", "-05") or percentage ("+12", "-3", "+++" beyond
// 99) of three. A cell the reference lacks shows its value in every view.
std::string cell_text(const EditorState& state, Cell cell);

// Whether the table's grid shows values in units: switched on (x) and the
// definition gives the table.
bool shows_units(const EditorState& state, MapTable table);

// What a grid cell of width characters shows: cell_text right-aligned, or
// with the values in units (x) the mark and the value in units.
std::string shown_cell_text(const EditorState& state, Cell cell, int width);

// What the view is called in the grids' titles: "" for values.
const char* view_name(CellView view);

// The smallest and largest byte of the table, for the heat map's range.
struct ByteRange8 {
    int low;
    int high;
};
ByteRange8 table_range(const MapBytes& bytes, MapTable table);

// The status line without the message, or the prompt and what has been typed.
std::string status_line(const EditorState& state);

// "5 6" or "5,6" (row and column from 0, in the cursor's table) or an EPROM
// address with 0x ("0x0C4A") of either table; nullopt otherwise.
std::optional<Cell> parse_cell(std::string_view text, MapTable table);

// The image name W offers: the map's with .hex for its extension.
std::string default_image_name(const std::string& map_path);

// "-0A", "+5", "1f", "0x10" (at most two digits): a signed amount; nullopt otherwise.
std::optional<int> parse_hex_amount(std::string_view text, bool signed_allowed);
// The factor in per cent, from 0 to 1000: "105" and "97.5" scale to that
// percentage, a signed "+5" or "-2.5" changes by it (105, 97.5).
std::optional<double> parse_percent(std::string_view text);
