// The state below is shared with the signal handlers, which restore through
// restore_terminal and nothing else.
#include "terminal_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "image_protocols.h"
#include "terminal_signals.h"

namespace {

constexpr char ENTER_PICTURE[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char LEAVE_PICTURE[] = "\x1b[2J\x1b[?25h\x1b[?1049l";
// Ends a DCS, APC or OSC cut short, and cancels a control sequence.
constexpr char STRING_TERMINATOR[] = "\x1b\\";
// Ends a chunked kitty transfer cut short.
constexpr char KITTY_LAST_CHUNK[] = "\x1b_Gm=0,q=2;\x1b\\";
constexpr int ANSWER_TIMEOUT_MS = 400;
constexpr std::size_t MAX_ANSWER_BYTES = 4096;
// A stop waits at most for one piece of a picture to be written.
constexpr std::size_t PICTURE_PIECE = 4096;

enum ScreenState : sig_atomic_t {
    SCREEN_OFF,
    SCREEN_UP,
    SCREEN_TAKEN_DOWN, // by a stop: put back after the continue
};

int tty_fd = -1;
termios found_settings;
volatile sig_atomic_t settings_changed = 0;
volatile sig_atomic_t screen = SCREEN_OFF;
volatile sig_atomic_t picture_open = 0;
volatile sig_atomic_t kitty_images = 0;
void (*redraw_picture)() = nullptr;

void write_all(const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = write(tty_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void write_text(const char* text)
{
    write_all(text, std::strlen(text));
}

// Safe in a signal handler.
void restore_terminal()
{
    int saved_errno = errno;
    if (picture_open) {
        write_text(STRING_TERMINATOR);
        if (kitty_images)
            write_text(KITTY_LAST_CHUNK);
        picture_open = 0;
    }
    if (screen == SCREEN_UP) {
        if (kitty_images)
            write_text(KITTY_DELETE_IMAGES);
        write_text(LEAVE_PICTURE);
        screen = SCREEN_TAKEN_DOWN;
    }
    if (settings_changed) {
        tcsetattr(tty_fd, TCSANOW, &found_settings);
        settings_changed = 0;
    }
    errno = saved_errno;
}

// Echo off while the picture is up, when the wait reads this terminal;
// canonical mode and type-ahead stay.
void quiet_terminal()
{
    termios quiet = found_settings;
    if (input_is_session_terminal())
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    settings_changed = 1;
    tcsetattr(tty_fd, TCSANOW, &quiet);
}

// The settings as the user has them now: not while ours are in force.
bool save_settings()
{
    return settings_changed || tcgetattr(tty_fd, &found_settings) == 0;
}

void reenter_picture_screen()
{
    if (screen != SCREEN_TAKEN_DOWN || !save_settings())
        return;
    quiet_terminal();
    write_text(ENTER_PICTURE);
    screen = SCREEN_UP;
}

void redraw_hook()
{
    if (screen == SCREEN_UP && redraw_picture)
        redraw_picture();
}

bool catch_signals()
{
    return catch_terminal_signals({restore_terminal, reenter_picture_screen, redraw_hook});
}

std::int64_t now_ms()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}

bool open_session_terminal()
{
    tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    return tty_fd >= 0;
}

void close_session_terminal()
{
    leave_picture_screen();
    release_terminal_signals();
    if (tty_fd >= 0)
        close(tty_fd);
    tty_fd = -1;
}

void write_terminal(std::string_view text)
{
    write_all(text.data(), text.size());
}

TerminalSize session_terminal_size()
{
    winsize size {};
    if (ioctl(tty_fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return {80, 25, 0, 0};
    return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

bool input_is_session_terminal()
{
    // /dev/tty has a device number of its own: the session tells instead.
    return isatty(STDIN_FILENO) && tcgetsid(STDIN_FILENO) == getsid(0);
}

std::string ask_terminal(std::string_view queries, bool (*complete)(std::string_view received))
{
    std::string received;
    if (!save_settings() || !catch_signals())
        return received;
    StopsHeld hold;
    termios raw = found_settings;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    settings_changed = 1;
    tcsetattr(tty_fd, TCSANOW, &raw);
    write_terminal(queries);
    std::int64_t deadline = now_ms() + ANSWER_TIMEOUT_MS;
    while (received.size() < MAX_ANSWER_BYTES && !complete(received)) {
        std::int64_t left = deadline - now_ms();
        if (left <= 0 || !wait_for_answer(tty_fd, int(left)))
            break;
        char bytes[256];
        ssize_t n = read(tty_fd, bytes, std::min(sizeof bytes, MAX_ANSWER_BYTES - received.size()));
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
        if (n > 0)
            received.append(bytes, static_cast<std::size_t>(n));
    }
    if (screen == SCREEN_UP) {
        quiet_terminal();
    } else {
        tcsetattr(tty_fd, TCSANOW, &found_settings);
        settings_changed = 0;
    }
    return received;
}

bool enter_picture_screen(void (*redraw)())
{
    if (tty_fd < 0 || !save_settings() || !catch_signals())
        return false;
    redraw_picture = redraw;
    quiet_terminal();
    write_text(ENTER_PICTURE);
    screen = SCREEN_UP;
    return true;
}

void leave_picture_screen()
{
    StopsHeld hold;
    restore_terminal();
    screen = SCREEN_OFF;
    kitty_images = 0;
    redraw_picture = nullptr;
}

bool picture_screen_up()
{
    return screen == SCREEN_UP;
}

void set_kitty_images(bool placed)
{
    kitty_images = placed;
}

bool write_picture(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size(); at += PICTURE_PIECE) {
        StopsHeld hold;
        if (screen != SCREEN_UP || terminal_events_waiting()) {
            if (picture_open) {
                write_text(STRING_TERMINATOR);
                if (kitty_images)
                    write_text(KITTY_LAST_CHUNK);
            }
            picture_open = 0;
            return false;
        }
        picture_open = 1;
        std::string_view piece = bytes.substr(at, PICTURE_PIECE);
        write_all(piece.data(), piece.size());
        // Closed before a stop can come in.
        if (at + piece.size() == bytes.size())
            picture_open = 0;
    }
    return true;
}
