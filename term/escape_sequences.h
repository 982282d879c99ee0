// The escape sequences the programs write to a terminal themselves (curses
// writes its own from terminfo): one name each, so a mode turned on here is
// easy to find turned off again.
#pragma once

#include <string>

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

// Moves the cursor to a cell counted from 0 (the terminal counts from 1).
inline std::string cursor_to(int column, int row)
{
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// Sets the foreground or background to an ANSI colour code (30-37, 40-47, 90-97).
inline std::string select_colour(int code)
{
    return "\x1b[" + std::to_string(code) + "m";
}
