// The terminal under curses: opening it, leaving it intact on every way out,
// the wait for a key or a signal, and keys as the editor names them.
#pragma once

#include <string>

#include "editor_state.h"
#include "key_commands.h"
#include "picture_layout.h"

// Opens the controlling terminal and starts curses on it (keys from
// terminfo, no echo, hidden cursor), with the signal handlers that give the
// terminal back; ending runs in the handler of a signal that ends the editor,
// once the terminal is back (see TerminalSignalHooks::ending). False, with
// the reason, when there is no terminal or it cannot place the cursor.
bool open_editor_terminal(std::string& why, void (*ending)(int sig) = nullptr);

// The next refresh clears the terminal and sends every cell (Ctrl-L).
void redraw_whole_terminal();

// Gives the terminal back as it was found.
void close_editor_terminal();

// What woke the editor up.
enum class TerminalEvent {
    Key,
    Paste,  // a bracketed paste: its text, never keys
    Mouse,  // a mouse report while capture is on
    Redraw, // a resize, or a continue after a stop: draw everything again
    Closed, // the terminal has gone
};

struct TerminalInput {
    TerminalEvent event;
    KeyPress press;
    std::string text;       // for Paste
    MouseEvent mouse {};    // for Mouse
};

// Mouse reports on (clicks, drags, the wheel) or off, as the user wants them.
void set_editor_mouse(bool on);

// Puts text on the terminal's clipboard (OSC 52), for a terminal that takes it.
void send_to_clipboard(const std::string& text);

// Waits for the next key or redraw request; a resize has been given to curses
// when it returns.
TerminalInput next_terminal_input();

// The window in cells, with its pixel size when the terminal tells it.
TerminalSize editor_terminal_size();

// Whether the terminal and the locale can show braille.
bool terminal_shows_braille();
