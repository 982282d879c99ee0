// The escape sequences the programs write to a terminal themselves (curses
// writes its own from terminfo): one name each, so a mode turned on here is
// easy to find turned off again.
#pragma once

#include <string>
#include <string_view>

#include "base64.h"

// The alternate screen keeps the user's scrollback out of our drawing.
constexpr char ALTERNATE_SCREEN_ON[] = "\x1b[?1049h";
constexpr char ALTERNATE_SCREEN_OFF[] = "\x1b[?1049l";
constexpr char CURSOR_HIDDEN[] = "\x1b[?25l";
constexpr char CURSOR_SHOWN[] = "\x1b[?25h";
constexpr char CLEAR_SCREEN[] = "\x1b[2J";
// Back to the terminal's own colours and attributes.
constexpr char PLAIN_TEXT[] = "\x1b[m";
// Ends a DCS, APC or OSC string; the same bytes end one cut short.
constexpr char STRING_TERMINATOR[] = "\x1b\\";
// Cancels an escape sequence the terminal may be in the middle of.
constexpr char CANCEL[] = "\x18";

// Bracketed paste: the terminal marks pasted text, so it is never taken for keys.
constexpr char BRACKETED_PASTE_ON[] = "\x1b[?2004h";
constexpr char BRACKETED_PASTE_OFF[] = "\x1b[?2004l";
constexpr char PASTE_BEGINS[] = "\x1b[200~";
constexpr char PASTE_ENDS[] = "\x1b[201~";
// Every mouse report mode curses may have asked for (any motion, drag, button), off.
constexpr char MOUSE_REPORTS_OFF[] = "\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// Moves the cursor to a cell counted from 0 (the terminal counts from 1).
inline std::string cursor_to(int column, int row)
{
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// Puts text on the terminal's clipboard (OSC 52), where the terminal allows it.
inline std::string clipboard_text(std::string_view text)
{
    return "\x1b]52;c;" + base64(text) + "\a";
}

// Sets the foreground or background to an ANSI colour code (30-37, 40-47, 90-97).
inline std::string select_colour(int code)
{
    return "\x1b[" + std::to_string(code) + "m";
}
