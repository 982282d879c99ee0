// What the viewers read: the fuel table from the map text file, and Enter.
#pragma once

#include "map_tables.h"
#include "text_input.h"

// The viewers' scan width: one more than a fuel row, so a timing row is no fuel row.
constexpr int VIEWER_MAX_VALUES = FUEL_COLUMNS + 1;

// Reads lines until nine fuel rows are stored, and no further. False when
// the input ended (end of file, Ctrl-Z or a read error) before that.
bool read_fuel_table(TextInput& input, FuelFill& fuel);

// Reads until a line feed has been read; the end of the input or a read
// failure ends the wait too.
void wait_for_enter(TextInput& input);
