// What the viewers read: the fuel table from the map text file, and Enter.
#pragma once

#include "map_tables.h"
#include "text_input.h"

// The viewers' scan width: one more than a fuel row, so a timing row is no fuel row.
constexpr int VIEWER_MAX_VALUES = FUEL_COLUMNS + 1;

// Reads lines until nine fuel rows are stored, and no further. False when
// the input ended (end of file, Ctrl-Z or a read error) before that.
bool read_fuel_table(TextInput& input, FuelFill& fuel);

#include <string_view>

// Whether bytes hold what ends the wait under the text rules: a line feed (CR
// LF reads as one), or the Ctrl-Z that ends the input.
bool ends_wait(std::string_view bytes);

// Waits until a line feed has been read from fd, taking typed_ahead first;
// the end of the input or a read failure ends the wait too. Meanwhile the
// terminal's signal events (a resize, a continue) run as they come.
void wait_for_enter(int fd, std::string_view typed_ahead);
