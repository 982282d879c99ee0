// The editor apart from the terminal: the session, the cursor and selection,
// the prompt, and what each key does to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "edit_session.h"
#include "fuel_graph.h"
#include "key_commands.h"
#include "map_cells.h"
#include "selection.h"

enum class Prompt {
    None,
    AddAmount,
    SetValue,
    ScalePercent,
    ConfirmQuit,
    ConfirmRestore, // an earlier session left a recovery file
};

// A map to compare with: each table only when the reference holds it whole.
struct ReferenceMap {
    std::string path; // as given
    bool timing = false;
    bool fuel = false;
    MapBytes bytes;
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

    std::string recovery_found; // a recovery file left by an earlier session, offered at start
    std::string restored_from;  // the recovery file restored: removed once the edits are saved
    std::string link_status; // the emulator's line, or empty without one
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

// The selection, or the cursor's cell alone.
Selection active_selection(const EditorState& state);

// Whether the reference holds the cell's table, and its byte there.
std::optional<std::uint8_t> reference_byte(const EditorState& state, Cell cell);
bool differs_from_reference(const EditorState& state, Cell cell);

// What a grid's title line shows after the table's name, in at most width
// characters: the map's file name beside the timing table, the reference's
// beside the fuel table (nothing without one), made safe to show.
std::string grid_file_name(const EditorState& state, MapTable table, int width);

// The status line without the message, or the prompt and what has been typed.
std::string status_line(const EditorState& state);

// "-0A", "+5", "1f", "0x10" (at most two digits): a signed amount; nullopt otherwise.
std::optional<int> parse_hex_amount(std::string_view text, bool signed_allowed);
// The factor in per cent, from 0 to 1000: "105" and "97.5" scale to that
// percentage, a signed "+5" or "-2.5" changes by it (105, 97.5).
std::optional<double> parse_percent(std::string_view text);
