// What each key asks the editor to do, apart from how the terminal sends it.
#pragma once

enum class Key {
    Character, // a plain character: see KeyPress::character
    Up,
    Down,
    Left,
    Right,
    ShiftUp,
    ShiftDown,
    ShiftLeft,
    ShiftRight,
    PageUp,
    PageDown,
    Home,
    End,
    Tab,
    BackTab,
    Escape,
    Enter,
    Backspace,
    Other,
};

struct KeyPress {
    Key key;
    int character = 0; // for Key::Character: the byte, control characters included
};

enum class Command {
    None,
    MoveUp,
    MoveDown,
    MoveLeft,
    MoveRight,
    ExtendUp,
    ExtendDown,
    ExtendLeft,
    ExtendRight,
    FirstRow,
    LastRow,
    FirstColumn,
    LastColumn,
    SwitchTable,
    HexDigit,
    StepUp,
    StepDown,
    ToggleSelection,
    Cancel,
    AddAmount,
    SetValue,
    ScalePercent,
    Interpolate,
    Smooth,
    Undo,
    Redo,
    Save,
    SaveAs,
    Quit,
    Help,
    ToggleOrientation,
    ToggleUnits,
    NextDifference,
    PreviousDifference,
    Redraw,
    ToggleReloads,
    Copy,
    Paste,
    Repeat,
    GoToCell,
    ToggleMouse,
    CycleView,
    ToggleZoom,
    WriteImage,
};

struct KeyCommand {
    Command command;
    int digit = 0; // for Command::HexDigit: 0 to 15
};

KeyCommand key_command(KeyPress press);

// The key list the help screen shows, one entry per line.
struct HelpLine {
    const char* keys;
    const char* what;
};

// The key list's box at its widest, and its columns: keys, then what they do,
// each whole on its line (a test holds every line to them).
constexpr int HELP_BOX_WIDTH = 78;
constexpr int HELP_KEYS_WIDTH = 29;
constexpr int HELP_WHAT_WIDTH = HELP_BOX_WIDTH - 4 - HELP_KEYS_WIDTH - 1;

extern const HelpLine HELP_LINES[];
extern const int HELP_LINE_COUNT;
