// The key map. Letters a to f are hexadecimal digits, so the commands use
// the other letters and punctuation.
#include "key_commands.h"

#include <iterator>

#include "hex_scan.h"

namespace {

// A control key sends its letter's low five bits: L is 0x4C, which leaves 0x0C.
constexpr int CTRL_L = 0x0C;
constexpr int CTRL_Q = 0x11;
constexpr int CTRL_R = 0x12;
constexpr int CTRL_S = 0x13;

struct KeyBinding {
    Key key;
    Command command;
};

// Keys that arrive with a name of their own instead of a character. Order carries no meaning as
// long as each key is listed once, since the search stops at the first match.
constexpr KeyBinding SPECIAL_KEYS[] = {
    {Key::Up, Command::MoveUp},
    {Key::Down, Command::MoveDown},
    {Key::Left, Command::MoveLeft},
    {Key::Right, Command::MoveRight},
    {Key::ShiftUp, Command::ExtendUp},
    {Key::ShiftDown, Command::ExtendDown},
    {Key::ShiftLeft, Command::ExtendLeft},
    {Key::ShiftRight, Command::ExtendRight},
    {Key::PageUp, Command::FirstRow},
    {Key::PageDown, Command::LastRow},
    {Key::Home, Command::FirstColumn},
    {Key::End, Command::LastColumn},
    {Key::Tab, Command::SwitchTable},
    {Key::BackTab, Command::SwitchTable},
    {Key::Escape, Command::Cancel},
};

// The character is an int so that printable characters and the control codes above share one
// table.
struct CharacterBinding {
    int character;
    Command command;
};

// Case matters: h j k l move, and their capitals extend the selection. Hexadecimal digits must
// stay out of this table, because key_command tests for them first and an entry for 'a' would not
// be reached. Tab is listed here as well as among the special keys, so it switches tables
// whichever way it is reported.
constexpr CharacterBinding CHARACTERS[] = {
    {'k', Command::MoveUp},
    {'j', Command::MoveDown},
    {'h', Command::MoveLeft},
    {'l', Command::MoveRight},
    {'K', Command::ExtendUp},
    {'J', Command::ExtendDown},
    {'H', Command::ExtendLeft},
    {'L', Command::ExtendRight},
    {'\t', Command::SwitchTable},
    {'+', Command::StepUp},
    {'-', Command::StepDown},
    {'v', Command::ToggleSelection},
    {'o', Command::AddAmount},
    {'=', Command::SetValue},
    {'%', Command::ScalePercent},
    {'i', Command::Interpolate},
    {'s', Command::Smooth},
    {'u', Command::Undo},
    {CTRL_R, Command::Redo},
    {'w', Command::Save},
    {CTRL_S, Command::Save},
    {'S', Command::SaveAs},
    {'q', Command::Quit},
    {CTRL_Q, Command::Quit},
    {CTRL_L, Command::Redraw},
    {'y', Command::Copy},
    {'p', Command::Paste},
    {'.', Command::Repeat},
    {':', Command::GoToCell},
    {'m', Command::ToggleMouse},
    {'r', Command::CycleView},
    {'z', Command::ToggleZoom},
    {'W', Command::WriteImage},
    {'?', Command::Help},
    {'g', Command::ToggleOrientation},
    {'x', Command::ToggleUnits},
    {'n', Command::NextDifference},
    {'N', Command::PreviousDifference},
    {'R', Command::ToggleReloads},
};

}

// Turns one key press into one command without remembering earlier presses, so the two digits of a
// byte come out as two separate HexDigit commands for the caller to join.
KeyCommand key_command(KeyPress press)
{
    if (press.key != Key::Character) {
        for (const KeyBinding& binding : SPECIAL_KEYS) {
            if (binding.key == press.key)
                return {binding.command};
        }
        // A named key without a binding stops here, so its character field is not looked at.
        return {Command::None};
    }
    // The narrowed copy is compared with the original before it counts as a digit. Without that,
    // character 0x141 would be cut to 0x41 and pass for the digit 'A'.
    auto c = static_cast<unsigned char>(press.character);
    // The digit's value travels with the command: 'c' gives HexDigit with 12.
    if (press.character == c && is_hex_digit(c))
        return {Command::HexDigit, hex_digit_value(c)};
    // Compares the full character, not the narrowed one, so a wide character cannot match a
    // binding by its low byte.
    for (const CharacterBinding& binding : CHARACTERS) {
        if (binding.character == press.character)
            return {binding.command};
    }
    return {Command::None};
}

// Text for display only, with no link to the binding tables: a key added or moved there needs its
// line changed here by hand. One line may cover several bindings, as with the arrows and h j k l.
const HelpLine HELP_LINES[] = {
    {"arrows, h j k l", "move"},
    {"PgUp PgDn", "first, last row"},
    {"Home End", "first, last column"},
    {"Tab  Shift+Tab", "the other table"},
    {"two hex digits", "set the cell"},
    {"+  -", "step by one (the cell or the selection)"},
    {"v  Esc, Shift+arrows, H J K L", "select a rectangle (v or Esc ends it)"},
    {"o", "add a signed amount (hex) to the selection"},
    {"=", "set the selection to a value (hex)"},
    {"%", "scale: 105 to 105 %, +5 or -5 by 5 %"},
    {"i", "interpolate between the selection's corners"},
    {"s", "smooth the selection"},
    {".", "repeat the last operation here"},
    {"y  p", "copy (to the clipboard too), paste at cursor"},
    {"u  Ctrl-R", "undo, redo (the selection comes back too)"},
    {":", "go to a cell: row column, or address 0x0C4A"},
    {"W", "save, then write mapmerge's image of the map"},
    {"m", "mouse on or off (click moves, drag selects)"},
    {"g", "graph: one curve per column or per row"},
    {"z", "graph's value axis: the data's or 00 to FF"},
    {"x", "values in hex or units (with a definition)"},
    {"n  N", "next, previous difference from the reference"},
    {"r", "cells: value, reference, difference, %"},
    {"R", "EPROM-EMU-NG: reload on every change, or not"},
    {"w  Ctrl-S", "save"},
    {"S", "save as another file (asks for its path)"},
    {"q  Ctrl-Q", "quit"},
    {"Ctrl-L", "draw the whole screen again"},
    {"?", "this list"},
};

// Taken from the array itself, so adding or removing a help line needs no second change.
const int HELP_LINE_COUNT = int(std::size(HELP_LINES));
