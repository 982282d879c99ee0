// Curses on /dev/tty, the signal hooks around it, and key translation.
#include "editor_terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "escape_sequences.h"
#include "terminal_capabilities.h"
#include "terminal_signals.h"
#include "tty.h"
#include "user_codeset.h"

namespace {

constexpr int ESCAPE_DELAY_MS = 25;
// Codes of our own for the marks around a bracketed paste, above curses' keys.
constexpr int PASTE_START = 0x7F10;
constexpr int PASTE_END = 0x7F11;
// A paste longer than any block of the tables is read to its end and refused.
constexpr std::size_t MAX_PASTE = 64 * 1024;
constexpr int ESC = 0x1B;

Tty tty;
FILE* tty_in = nullptr;
FILE* tty_out = nullptr;
SCREEN* curses_screen = nullptr;
// What the signal handlers write to leave curses' screen: made once, at start.
std::string leave_text;
volatile sig_atomic_t redraw_wanted = 0;
volatile sig_atomic_t reenter_wanted = 0;
int shift_up_code = 0;
bool mouse_wanted = false;
int shift_down_code = 0;

void add_leave(const char* capability)
{
    char* text = tigetstr(capability);
    if (!text || text == reinterpret_cast<char*>(-1))
        return;
    std::size_t n = std::strlen(text);
    if (leave_text.size() + n < Tty::WAY_BACK_SIZE)
        leave_text += text;
}

// Curses' screen is up and its modes in force: what restore must undo.
void arm_restore()
{
    tty.set_way_back(leave_text);
    tty.note_modes_changed();
}

void restore_in_handler(void* context)
{
    static_cast<Tty*>(context)->restore();
}

void on_reenter(void*)
{
    reenter_wanted = 1;
}

void on_redraw(void*)
{
    redraw_wanted = 1;
}

// A code curses gives for a key terminfo names, or 0.
int extended_key_code(const char* name)
{
    char* text = tigetstr(name);
    if (!text || text == reinterpret_cast<char*>(-1))
        return 0;
    int code = key_defined(text);
    return code > 0 ? code : 0;
}

KeyPress translate_key(int code)
{
    switch (code) {
    case KEY_UP:
        return {Key::Up};
    case KEY_DOWN:
        return {Key::Down};
    case KEY_LEFT:
        return {Key::Left};
    case KEY_RIGHT:
        return {Key::Right};
    case KEY_SR:
        return {Key::ShiftUp};
    case KEY_SF:
        return {Key::ShiftDown};
    case KEY_SLEFT:
        return {Key::ShiftLeft};
    case KEY_SRIGHT:
        return {Key::ShiftRight};
    case KEY_PPAGE:
        return {Key::PageUp};
    case KEY_NPAGE:
        return {Key::PageDown};
    case KEY_HOME:
        return {Key::Home};
    case KEY_END:
        return {Key::End};
    case KEY_BTAB:
        return {Key::BackTab};
    case KEY_ENTER:
    case '\r':
    case '\n':
        return {Key::Enter};
    case KEY_BACKSPACE:
    case 0x7F:
    case '\b':
        return {Key::Backspace};
    case '\t':
        return {Key::Tab};
    case ESC:
        return {Key::Escape};
    default:
        break;
    }
    if (code != 0 && code == shift_up_code)
        return {Key::ShiftUp};
    if (code != 0 && code == shift_down_code)
        return {Key::ShiftDown};
    if (code >= 0 && code < 0x100)
        return {Key::Character, code};
    return {Key::Other};
}

// Curses draws at the size the layout is made for.
void resize_to_terminal()
{
    TerminalSize size = tty.size();
    resize_term(size.rows, size.columns);
    // A terminal that got shorter keeps its bottom lines, while curses would
    // believe it still holds the top ones: whatever it then left alone would
    // be wrong. The next refresh clears the terminal and sends every cell.
    clearok(curscr, TRUE);
}

// Waits until the terminal has more to read, or a signal asks for something.
void wait_for_input()
{
    pollfd ready[2] = {{tty.fd(), POLLIN, 0}, {terminal_signal_fd(), POLLIN, 0}};
    int n = poll(ready, 2, -1);
    if (n > 0 && ready[1].revents != 0)
        run_terminal_events();
}

// The text up to the end mark, as the terminal sent it (CR stays CR).
TerminalInput read_paste()
{
    TerminalInput input {TerminalEvent::Paste, {Key::Other}, {}, {}};
    bool too_long = false;
    for (;;) {
        int code = wgetch(stdscr);
        if (code == PASTE_END)
            break;
        if (code == ERR) {
            wait_for_input();
            continue;
        }
        if (code < 0 || code > 0xFF) {
            // A key curses recognised inside the text: the paste is no values.
            input.text += '\x01';
            continue;
        }
        if (input.text.size() >= MAX_PASTE)
            too_long = true;
        else
            input.text += static_cast<char>(code);
    }
    if (too_long)
        input.text = "\x01(longer than any table)";
    return input;
}

std::optional<MouseEvent> mouse_event()
{
    MEVENT event;
    if (getmouse(&event) != OK)
        return std::nullopt;
    MouseKind kind;
    if (event.bstate & BUTTON1_PRESSED)
        kind = MouseKind::Press;
    else if (event.bstate & BUTTON1_RELEASED)
        kind = MouseKind::Release;
    else if (event.bstate & BUTTON4_PRESSED)
        kind = MouseKind::WheelUp;
    else if (event.bstate & BUTTON5_PRESSED)
        kind = MouseKind::WheelDown;
    else if (event.bstate & REPORT_MOUSE_POSITION)
        kind = MouseKind::Drag;
    else
        return std::nullopt;
    return MouseEvent {kind, event.x, event.y};
}

bool fail(std::string& why, const char* reason)
{
    why = reason;
    close_editor_terminal();
    return false;
}

}

bool open_editor_terminal(std::string& why, void (*ending)(int sig))
{
    if (!tty.open() || !tty.save_modes())
        return fail(why, "no controlling terminal");
    // Curses' streams have descriptors of their own: the tty keeps its own to restore through.
    int in_fd = fcntl(tty.fd(), F_DUPFD_CLOEXEC, 3);
    int out_fd = fcntl(tty.fd(), F_DUPFD_CLOEXEC, 3);
    tty_in = in_fd >= 0 ? fdopen(in_fd, "r") : nullptr;
    tty_out = out_fd >= 0 ? fdopen(out_fd, "w") : nullptr;
    if (!tty_in && in_fd >= 0)
        close(in_fd);
    if (!tty_out && out_fd >= 0)
        close(out_fd);
    if (!tty_in || !tty_out)
        return fail(why, "cannot open the terminal");
    // Caught before curses starts, so curses leaves these signals to us.
    if (!catch_terminal_signals({restore_in_handler, on_reenter, on_redraw, &tty, ending}))
        return fail(why, "cannot catch signals");
    // The window's own size, not LINES and COLUMNS from the environment, which
    // would draw into a corner of it while the layout takes the whole.
    use_env(TRUE);
    use_tioctl(TRUE);
    curses_screen = newterm(nullptr, tty_out, tty_in);
    if (!curses_screen)
        return fail(why, "TERM names no known terminal");
    char* cup = tigetstr("cup");
    if (!cup || cup == reinterpret_cast<char*>(-1))
        return fail(why, "TERM names a terminal that cannot place the cursor");
    leave_text = CANCEL;
    leave_text += BRACKETED_PASTE_OFF;
    leave_text += MOUSE_REPORTS_OFF;
    for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"})
        add_leave(capability);
    arm_restore();
    cbreak();
    // Flow control would make Ctrl-S freeze the screen while keys go on
    // acting unseen: off, so Ctrl-S and Ctrl-Q reach the editor. Kept as
    // curses' program mode, so a continue after Ctrl-Z keeps it off; the way
    // out restores the modes found.
    termios modes;
    if (tcgetattr(tty.fd(), &modes) == 0) {
        modes.c_iflag &= ~tcflag_t(IXON | IXOFF);
        tcsetattr(tty.fd(), TCSANOW, &modes);
    }
    def_prog_mode();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(ESCAPE_DELAY_MS);
    curs_set(0);
    // Started from terminfo's size then; the layout takes the tty's fallback.
    if (!tty.tells_size())
        resize_to_terminal();
    shift_up_code = extended_key_code("kUP");
    shift_down_code = extended_key_code("kDN");
    define_key(PASTE_BEGINS, PASTE_START);
    define_key(PASTE_ENDS, PASTE_END);
    mouseinterval(0);
    tty.write(BRACKETED_PASTE_ON);
    return true;
}

void set_editor_mouse(bool on)
{
    mouse_wanted = on;
    mmask_t mask = on ? BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED | REPORT_MOUSE_POSITION
                      : 0;
    mousemask(mask, nullptr);
}

void send_to_clipboard(const std::string& text)
{
    tty.write(clipboard_text(text));
}

void redraw_whole_terminal()
{
    clearok(curscr, TRUE);
}

void close_editor_terminal()
{
    if (curses_screen) {
        // Curses leaves its own screen; the modes go back as on every other way out.
        endwin();
        tty.set_way_back({});
        tty.restore();
        delscreen(curses_screen);
        curses_screen = nullptr;
    }
    release_terminal_signals();
    if (tty_out)
        std::fclose(tty_out);
    if (tty_in)
        std::fclose(tty_in);
    tty_in = tty_out = nullptr;
    tty.close();
}

TerminalInput next_terminal_input()
{
    for (;;) {
        if (reenter_wanted) {
            reenter_wanted = 0;
            // The handler left curses' screen behind its back: leave properly
            // so that the next refresh sets everything up again.
            endwin();
            arm_restore();
            // Curses sets up its own modes again; bracketed paste and the mouse are ours.
            tty.write(BRACKETED_PASTE_ON);
            set_editor_mouse(mouse_wanted);
        }
        if (redraw_wanted) {
            redraw_wanted = 0;
            resize_to_terminal();
            return {TerminalEvent::Redraw, {Key::Other}, {}, {}};
        }
        int code = wgetch(stdscr);
        if (code == PASTE_START)
            return read_paste();
        if (code == KEY_MOUSE) {
            std::optional<MouseEvent> mouse = mouse_event();
            if (mouse)
                return {TerminalEvent::Mouse, {Key::Other}, {}, *mouse};
            continue;
        }
        if (code == PASTE_END)
            continue;
        if (code != ERR)
            return {TerminalEvent::Key, translate_key(code), {}, {}};
        pollfd ready[2] = {{tty.fd(), POLLIN, 0}, {terminal_signal_fd(), POLLIN, 0}};
        int n = poll(ready, 2, -1);
        if (n > 0 && ready[1].revents != 0)
            run_terminal_events();
        // Gone for good (a hang-up whose signal was ignored): nothing can be shown or typed.
        if (n > 0 && (ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            return {TerminalEvent::Closed, {Key::Other}, {}, {}};
    }
}

TerminalSize editor_terminal_size()
{
    return tty.size();
}

bool terminal_shows_braille()
{
    return shows_braille(std::getenv("TERM"), utf8_codeset());
}
