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

// A code curses gives for a key terminfo names, or 0.
int extended_key_code(const char* name)
{
    char* text = tigetstr(name);
    if (!text || text == reinterpret_cast<char*>(-1))
        return 0;
    int code = key_defined(text);
    return code > 0 ? code : 0;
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

}

KeyPress EditorTerminal::translate_key(int code) const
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
    if (code != 0 && code == shift_up_code_)
        return {Key::ShiftUp};
    if (code != 0 && code == shift_down_code_)
        return {Key::ShiftDown};
    if (code >= 0 && code < 0x100)
        return {Key::Character, code};
    return {Key::Other};
}

void EditorTerminal::add_leave(const char* capability)
{
    char* text = tigetstr(capability);
    if (!text || text == reinterpret_cast<char*>(-1))
        return;
    std::size_t n = std::strlen(text);
    if (leave_text_.size() + n < Tty::WAY_BACK_SIZE)
        leave_text_ += text;
}

// Curses' screen is up and its modes in force: what restore must undo.
void EditorTerminal::arm_restore()
{
    tty_.set_way_back(leave_text_);
    tty_.note_modes_changed();
}

void EditorTerminal::restore_in_handler(void* context)
{
    static_cast<EditorTerminal*>(context)->tty_.restore();
}

void EditorTerminal::on_reenter(void* context)
{
    static_cast<EditorTerminal*>(context)->reenter_wanted_ = 1;
}

void EditorTerminal::on_redraw(void* context)
{
    static_cast<EditorTerminal*>(context)->redraw_wanted_ = 1;
}

void EditorTerminal::on_ending(void* context, int sig)
{
    auto& terminal = *static_cast<EditorTerminal*>(context);
    if (terminal.ending_)
        terminal.ending_(terminal.ending_context_, sig);
}

// Curses draws at the size the layout is made for.
void EditorTerminal::resize_to_terminal()
{
    TerminalSize size = tty_.size();
    resize_term(size.rows, size.columns);
    // A terminal that got shorter keeps its bottom lines, while curses would
    // believe it still holds the top ones: whatever it then left alone would
    // be wrong. The next refresh clears the terminal and sends every cell.
    clearok(curscr, TRUE);
}

// Waits until the terminal has more to read, or a signal asks for something.
void EditorTerminal::wait_for_input()
{
    pollfd ready[2] = {{tty_.fd(), POLLIN, 0}, {terminal_signal_fd(), POLLIN, 0}};
    int n = poll(ready, 2, -1);
    if (n > 0 && ready[1].revents != 0)
        run_terminal_events();
}

// The text up to the end mark, as the terminal sent it (CR stays CR).
TerminalInput EditorTerminal::read_paste()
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


bool EditorTerminal::fail(std::string& why, const char* reason)
{
    why = reason;
    close();
    return false;
}

bool EditorTerminal::open(std::string& why, void (*ending)(void* context, int sig), void* ending_context)
{
    ending_ = ending;
    ending_context_ = ending_context;
    if (!tty_.open() || !tty_.save_modes())
        return fail(why, "no controlling terminal");
    // Curses' streams have descriptors of their own: the tty keeps its own to restore through.
    int in_fd = fcntl(tty_.fd(), F_DUPFD_CLOEXEC, 3);
    int out_fd = fcntl(tty_.fd(), F_DUPFD_CLOEXEC, 3);
    in_ = in_fd >= 0 ? fdopen(in_fd, "r") : nullptr;
    out_ = out_fd >= 0 ? fdopen(out_fd, "w") : nullptr;
    if (!in_ && in_fd >= 0)
        ::close(in_fd);
    if (!out_ && out_fd >= 0)
        ::close(out_fd);
    if (!in_ || !out_)
        return fail(why, "cannot open the terminal");
    // Caught before curses starts, so curses leaves these signals to us.
    if (!catch_terminal_signals({restore_in_handler, on_reenter, on_redraw, this, on_ending}))
        return fail(why, "cannot catch signals");
    // The window's own size, not LINES and COLUMNS from the environment, which
    // would draw into a corner of it while the layout takes the whole.
    use_env(TRUE);
    use_tioctl(TRUE);
    screen_ = newterm(nullptr, out_, in_);
    if (!screen_)
        return fail(why, "TERM names no known terminal");
    char* cup = tigetstr("cup");
    if (!cup || cup == reinterpret_cast<char*>(-1))
        return fail(why, "TERM names a terminal that cannot place the cursor");
    leave_text_ = CANCEL;
    leave_text_ += BRACKETED_PASTE_OFF;
    leave_text_ += MOUSE_REPORTS_OFF;
    for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"})
        add_leave(capability);
    arm_restore();
    cbreak();
    // Flow control would make Ctrl-S freeze the screen while keys go on
    // acting unseen: off, so Ctrl-S and Ctrl-Q reach the editor. Kept as
    // curses' program mode, so a continue after Ctrl-Z keeps it off; the way
    // out restores the modes found.
    termios modes;
    if (tcgetattr(tty_.fd(), &modes) == 0) {
        modes.c_iflag &= ~tcflag_t(IXON | IXOFF);
        tcsetattr(tty_.fd(), TCSANOW, &modes);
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
    if (!tty_.tells_size())
        resize_to_terminal();
    shift_up_code_ = extended_key_code("kUP");
    shift_down_code_ = extended_key_code("kDN");
    define_key(PASTE_BEGINS, PASTE_START);
    define_key(PASTE_ENDS, PASTE_END);
    mouseinterval(0);
    tty_.write(BRACKETED_PASTE_ON);
    return true;
}

void EditorTerminal::set_mouse(bool on)
{
    mouse_wanted_ = on;
    mmask_t mask = on ? BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED | REPORT_MOUSE_POSITION
                      : 0;
    mousemask(mask, nullptr);
}

void EditorTerminal::send_to_clipboard(const std::string& text)
{
    tty_.write(clipboard_text(text));
}

void EditorTerminal::redraw_whole()
{
    clearok(curscr, TRUE);
}

void EditorTerminal::close()
{
    if (screen_) {
        // Curses leaves its own screen; the modes go back as on every other way out.
        endwin();
        tty_.set_way_back({});
        tty_.restore();
        delscreen(screen_);
        screen_ = nullptr;
    }
    if (tty_.is_open())
        release_terminal_signals();
    if (out_)
        std::fclose(out_);
    if (in_)
        std::fclose(in_);
    in_ = out_ = nullptr;
    tty_.close();
}

TerminalInput EditorTerminal::next_input(int wait_ms)
{
    for (;;) {
        if (reenter_wanted_) {
            reenter_wanted_ = 0;
            // The handler left curses' screen behind its back: leave properly
            // so that the next refresh sets everything up again.
            endwin();
            arm_restore();
            // Curses sets up its own modes again; bracketed paste and the mouse are ours.
            tty_.write(BRACKETED_PASTE_ON);
            set_mouse(mouse_wanted_);
        }
        if (redraw_wanted_) {
            redraw_wanted_ = 0;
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
        pollfd ready[2] = {{tty_.fd(), POLLIN, 0}, {terminal_signal_fd(), POLLIN, 0}};
        int n = poll(ready, 2, wait_ms);
        if (n == 0)
            return {TerminalEvent::Idle, {Key::Other}, {}, {}};
        if (n > 0 && ready[1].revents != 0)
            run_terminal_events();
        // Gone for good (a hang-up whose signal was ignored): nothing can be shown or typed.
        if (n > 0 && (ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            return {TerminalEvent::Closed, {Key::Other}, {}, {}};
    }
}

bool terminal_shows_braille()
{
    return shows_braille(std::getenv("TERM"), utf8_codeset());
}
