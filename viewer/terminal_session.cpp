// The terminal's settings and the signal handlers around the picture.
#include "terminal_session.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "image_protocols.h"

namespace {

constexpr char ENTER_PICTURE[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char LEAVE_PICTURE[] = "\x1b[2J\x1b[?25h\x1b[?1049l";
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int ANSWER_TIMEOUT_MS = 400;

// Shared with the signal handlers, which only write and set termios.
int tty_fd = -1;
termios saved_termios;
volatile sig_atomic_t showing = 0;
volatile sig_atomic_t kitty_images = 0;
volatile sig_atomic_t redraw_wanted = 0;
volatile sig_atomic_t reenter_wanted = 0;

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

void restore_terminal()
{
    if (!showing)
        return;
    if (kitty_images)
        write_text(KITTY_DELETE_IMAGES);
    write_text(LEAVE_PICTURE);
    tcsetattr(tty_fd, TCSANOW, &saved_termios);
}

void raise_default(int sig)
{
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void on_ending_signal(int sig)
{
    restore_terminal();
    raise_default(sig);
}

void install(int sig, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the wait for Enter must wake up to redraw.
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
}

void on_stop_signal(int)
{
    bool was_showing = showing;
    restore_terminal();
    raise_default(SIGTSTP);
    // Continued.
    install(SIGTSTP, on_stop_signal);
    reenter_wanted = was_showing;
    redraw_wanted = 1;
}

void on_redraw_signal(int)
{
    redraw_wanted = 1;
}

void install_handlers()
{
    for (int sig : ENDING_SIGNALS)
        install(sig, on_ending_signal);
    install(SIGTSTP, on_stop_signal);
    install(SIGCONT, on_redraw_signal);
    install(SIGWINCH, on_redraw_signal);
}

void remove_handlers()
{
    for (int sig : ENDING_SIGNALS)
        std::signal(sig, SIG_DFL);
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH})
        std::signal(sig, SIG_DFL);
}

// Echo off while the picture is up, when the wait reads this terminal;
// canonical mode and type-ahead stay.
void quiet_terminal()
{
    termios quiet = saved_termios;
    if (isatty(STDIN_FILENO) && tcgetsid(STDIN_FILENO) == getsid(0))
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    tcsetattr(tty_fd, TCSANOW, &quiet);
}

bool take(volatile sig_atomic_t& flag)
{
    bool set = flag;
    flag = 0;
    return set;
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

bool enter_picture_screen()
{
    if (tty_fd < 0 || tcgetattr(tty_fd, &saved_termios) != 0)
        return false;
    showing = 1;
    install_handlers();
    quiet_terminal();
    write_text(ENTER_PICTURE);
    return true;
}

void leave_picture_screen()
{
    restore_terminal();
    if (showing)
        remove_handlers();
    showing = 0;
}

bool picture_screen_up()
{
    return showing;
}

void set_kitty_images(bool placed)
{
    kitty_images = placed;
}

std::string ask_terminal(const std::string& query)
{
    termios raw = saved_termios;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(tty_fd, TCSANOW, &raw);
    write_terminal(query);
    std::string answer;
    pollfd ready {tty_fd, POLLIN, 0};
    while (answer.size() < 256 && poll(&ready, 1, ANSWER_TIMEOUT_MS) > 0) {
        char c;
        if (read(tty_fd, &c, 1) != 1)
            break;
        answer += c;
        if (c == 'c' && answer.find("\x1b[?") != std::string::npos)
            break;
    }
    quiet_terminal();
    return answer;
}

bool take_reenter_request()
{
    return take(reenter_wanted) && showing;
}

bool take_redraw_request()
{
    return take(redraw_wanted) && showing;
}

void reenter_picture_screen()
{
    tcgetattr(tty_fd, &saved_termios);
    quiet_terminal();
    write_text(ENTER_PICTURE);
}
