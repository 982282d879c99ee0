// The controlling terminal while a picture is up: its settings, kept to be
// given back, and the signal handlers that give them back on every way out.
#pragma once

#include <string>
#include <string_view>

#include "terminal_layout.h"

// Opens /dev/tty without writing to it; false when there is no controlling terminal.
bool open_session_terminal();
void close_session_terminal();

void write_terminal(std::string_view text);

// The size in cells (and pixels, 0 when unknown); 80 by 25 when the terminal does not say.
TerminalSize session_terminal_size();

// Saves the settings, installs the handlers, turns echo off when standard
// input is this terminal, and switches to the alternate screen with the cursor
// hidden. False, changing nothing, when the settings cannot be read.
bool enter_picture_screen();

// Gives the terminal back as it was and removes the handlers.
void leave_picture_screen();

bool picture_screen_up();

// Whether leaving must first delete the images the kitty protocol placed.
void set_kitty_images(bool placed);

// Sends queries ending in the primary device attributes request and collects
// the answers up to the end of that one, which every terminal gives; waits a
// short while at most.
std::string ask_terminal(const std::string& query);

// What signals asked for since the last call: after a stop and continue the
// screen is set up again; after that, a resize or a continue asks for a redraw.
bool take_reenter_request();
bool take_redraw_request();
void reenter_picture_screen();
