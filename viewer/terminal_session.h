// The controlling terminal while the viewer uses it: its settings, kept to be
// given back on every way out (signals included), the picture screen, and
// writing a picture so that a stop or a newer size never leaves half of one.
#pragma once

#include <string>
#include <string_view>

#include "picture_layout.h"

// Opens /dev/tty without writing to it; false when there is no controlling terminal.
bool open_session_terminal();
// Leaves the picture screen and puts the signal actions back.
void close_session_terminal();

// Text outside the picture screen, such as a hint.
void write_terminal(std::string_view text);

// The size in cells (and pixels, 0 when unknown); 80 by 25 when the terminal does not say.
TerminalSize session_terminal_size();

// Whether standard input is this terminal, so keys typed here are the wait's.
bool input_is_session_terminal();

// Sends the queries with echo off and collects what comes back until
// complete(received) holds or a short time has passed. Ctrl-Z waits until the
// end; a resize is kept for the wait.
std::string ask_terminal(std::string_view queries, bool (*complete)(std::string_view received));

// Saves the settings, turns echo off when standard input is this terminal,
// and switches to the alternate screen with the cursor hidden. After a stop
// and continue the same is done again and redraw is called, as on a resize.
// False, changing nothing, when the settings cannot be read.
bool enter_picture_screen(void (*redraw)());

// Gives the terminal back as it was.
void leave_picture_screen();

bool picture_screen_up();

// Whether leaving must first delete the images the kitty protocol placed.
void set_kitty_images(bool placed);

// Writes the bytes of one picture. Gives up, closing an escape sequence left
// open, when a stop, continue or resize has come meanwhile: the wait then
// draws again from the start. False when it gave up.
bool write_picture(std::string_view bytes);
