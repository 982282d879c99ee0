// The editor's side of a definition: which grid shows values in units, what
// the status line says of the cursor's cell, and edits typed in units.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "edit_operations.h"
#include "editor_state.h"

// Whether the table's grid shows values in units: switched on (x) and the
// definition gives the table.
bool shows_units(const EditorState& state, MapTable table);

// What a grid cell of width characters shows: cell_text right-aligned, or
// with the values in units (x) the mark and the value in units.
std::string shown_cell_text(const EditorState& state, Cell cell, int width);

// "Engine speed 4100 rpm, Manifold pressure 56 kPa  1C = 17 deg" for the
// cursor's cell; nullopt when the definition leaves its table out.
std::optional<std::string> units_status(const EditorState& state);

// The scale that % makes: on the value in units where the definition gives
// the table a scale or an offset, else on the byte as without one.
EditOperation scale_operation(const EditorState& state, double percent);

// "17", "-4.5", "15.25": a value in units; nullopt otherwise.
std::optional<double> parse_units_value(std::string_view text);

// Sets the selection to the byte nearest the typed value in units, with a
// message that names the byte and says when the value lay beyond 00 or FF.
void set_in_units(EditorState& state, const std::string& typed);
