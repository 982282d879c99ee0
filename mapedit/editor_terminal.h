// The terminal under curses: opening it, leaving it intact on every way out,
// the wait for a key or a signal, and keys as the editor names them.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include "editor_state.h"
#include "key_commands.h"
#include "picture_layout.h"
#include "tty.h"

// Curses' SCREEN, whose header stays out of the editor's other files: its
// macros (clear, erase, refresh) would rewrite their calls.
struct screen;

// What woke the editor up.
enum class TerminalEvent {
    Key,
    Paste,  // a bracketed paste: its text, never keys
    Mouse,  // a mouse report while capture is on
    Redraw, // a resize, or a continue after a stop: draw everything again
    Closed, // the terminal has gone
    Idle,   // nothing came within the wait asked for
};

struct TerminalInput {
    TerminalEvent event;
    KeyPress press;
    std::string text;       // for Paste
    MouseEvent mouse {};    // for Mouse
};

// The controlling terminal with curses on it, held by the editor loop. The
// signal hooks get it as their context; one lives at a time.
class EditorTerminal {
public:
    EditorTerminal() = default;
    EditorTerminal(const EditorTerminal&) = delete;
    EditorTerminal& operator=(const EditorTerminal&) = delete;
    ~EditorTerminal() { close(); }

    // Opens the controlling terminal and starts curses on it (keys from
    // terminfo, no echo, hidden cursor), with the signal handlers that give
    // the terminal back; ending(ending_context, sig) runs in the handler of a
    // signal that ends the editor, once the terminal is back (see
    // TerminalSignalHooks::ending). False, with the reason, when there is no
    // terminal or it cannot place the cursor.
    bool open(std::string& why, void (*ending)(void* context, int sig) = nullptr, void* ending_context = nullptr);

    // Gives the terminal back as it was found.
    void close();

    // The next refresh clears the terminal and sends every cell (Ctrl-L).
    void redraw_whole();

    // Mouse reports on (clicks, drags, the wheel) or off, as the user wants them.
    void set_mouse(bool on);

    // Puts text on the terminal's clipboard (OSC 52), for a terminal that takes it.
    void send_to_clipboard(const std::string& text);

    // Waits for the next key or redraw request; a resize has been given to
    // curses when it returns. With wait_ms not negative, Idle comes when
    // nothing else has come for that long.
    TerminalInput next_input(int wait_ms = -1);

    // The window in cells, with its pixel size when the terminal tells it.
    TerminalSize size() const { return tty_.size(); }

private:
    bool fail(std::string& why, const char* reason);
    void arm_restore();
    void add_leave(const char* capability);
    void resize_to_terminal();
    void wait_for_input();
    TerminalInput read_paste();
    KeyPress translate_key(int code) const;
    static void restore_in_handler(void* context);
    static void on_reenter(void* context);
    static void on_redraw(void* context);
    static void on_ending(void* context, int sig);

    Tty tty_;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    screen* screen_ = nullptr;
    // What the signal handlers write to leave curses' screen: made once, at start.
    std::string leave_text_;
    volatile sig_atomic_t redraw_wanted_ = 0;
    volatile sig_atomic_t reenter_wanted_ = 0;
    int shift_up_code_ = 0;
    int shift_down_code_ = 0;
    bool mouse_wanted_ = false;
    void (*ending_)(void*, int) = nullptr;
    void* ending_context_ = nullptr;
};

// Whether the terminal and the locale can show braille.
bool terminal_shows_braille();
