// The terminal display: entering and leaving the picture, keeping the
// terminal intact on every way out, and drawing at the terminal's size.
#include "terminal_display.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "braille_picture.h"
#include "graphics_surface.h"
#include "image_protocols.h"
#include "sixel_picture.h"

namespace {

constexpr char ENTER_PICTURE[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char LEAVE_PICTURE[] = "\x1b[2J\x1b[?25h\x1b[?1049l";
constexpr char CLEAR[] = "\x1b[2J";
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int ANSWER_TIMEOUT_MS = 400;

// Shared with the signal handlers, which may only write and set termios.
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

// Sends queries ending in the primary device attributes request and collects
// the answers up to the end of that one, which every terminal gives.
std::string ask_terminal(const std::string& query)
{
    termios raw = saved_termios;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(tty_fd, TCSANOW, &raw);
    write_text(query.c_str());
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

// The primary device attributes list 4 where the terminal draws sixels.
bool answers_sixel(const std::string& answer)
{
    std::size_t start = answer.find("\x1b[?");
    if (start == std::string::npos)
        return false;
    std::string params = answer.substr(start + 3);
    std::size_t pos = 0;
    while (pos < params.size()) {
        std::size_t end = params.find_first_of(";c", pos);
        if (end == std::string::npos)
            break;
        if (params.substr(pos, end - pos) == "4")
            return true;
        pos = end + 1;
    }
    return false;
}

bool known_iterm2_terminal()
{
    const char* terminal = std::getenv("LC_TERMINAL");
    const char* program = std::getenv("TERM_PROGRAM");
    return (terminal && std::strcmp(terminal, "iTerm2") == 0) ||
           (program && (std::strcmp(program, "iTerm.app") == 0 || std::strcmp(program, "WezTerm") == 0));
}

// The best picture the terminal draws: it answers the kitty query, it is
// known for iTerm2's images, or its device attributes list sixels.
TerminalPicture detect_picture()
{
    std::string answer = ask_terminal(std::string(KITTY_QUERY) + "\x1b[c");
    if (answer.find(KITTY_QUERY_OK) != std::string::npos)
        return TerminalPicture::Kitty;
    if (known_iterm2_terminal())
        return TerminalPicture::Iterm2;
    return answers_sixel(answer) ? TerminalPicture::Sixel : TerminalPicture::Braille;
}

TerminalSize terminal_size()
{
    winsize size {};
    if (ioctl(tty_fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return {80, 25, 0, 0};
    return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

class TerminalDisplay final : public Display {
public:
    explicit TerminalDisplay(TerminalPicture picture) : picture_(picture)
    {
        tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    }

    ~TerminalDisplay() override
    {
        restore_terminal();
        if (tty_fd >= 0)
            close(tty_fd);
        tty_fd = -1;
    }

    bool shows_mode(int mode) const override { return mode == MODE_TEXT || tty_fd >= 0; }

    void enter_mode(int mode) override
    {
        if (tty_fd < 0)
            return;
        if (mode == MODE_TEXT)
            return leave();
        if (!showing)
            enter();
        else
            write_text(CLEAR);
    }

    void present(const GraphicsSurface& surface) override
    {
        last_ = &surface;
        if (showing)
            draw(surface);
    }

    void refresh() override
    {
        if (reenter_wanted && showing) {
            reenter_wanted = 0;
            tcgetattr(tty_fd, &saved_termios);
            quiet_terminal();
            write_text(ENTER_PICTURE);
        }
        if (redraw_wanted && showing && last_) {
            redraw_wanted = 0;
            draw(*last_);
        }
    }

private:
    void enter()
    {
        if (tcgetattr(tty_fd, &saved_termios) != 0)
            return;
        showing = 1;
        install_handlers();
        quiet_terminal();
        if (picture_ == TerminalPicture::Automatic)
            picture_ = detect_picture();
        kitty_images = picture_ == TerminalPicture::Kitty;
        write_text(ENTER_PICTURE);
    }

    void leave()
    {
        restore_terminal();
        showing = 0;
        remove_handlers();
        last_ = nullptr;
    }

    void draw(const GraphicsSurface& surface)
    {
        TerminalSize size = terminal_size();
        std::string out = CLEAR;
        if (picture_ == TerminalPicture::Sixel)
            out += sixel_at_size(surface, size);
        else if (picture_ == TerminalPicture::Kitty || picture_ == TerminalPicture::Iterm2)
            out += png_in_cells(surface, size);
        else
            out += render_braille(surface, braille_picture_size(size));
        write_all(out.data(), out.size());
    }

    // The PNG over the cells the braille picture would take, which have the 4:3 shape.
    std::string png_in_cells(const GraphicsSurface& surface, const TerminalSize& size) const
    {
        BraillePicture cells = braille_picture_size(size);
        int columns = (cells.dots_wide + 1) / 2, rows = (cells.dots_high + 3) / 4;
        std::string out = "\x1b[1;" + std::to_string(cells.left_column + 1) + "H";
        std::string png = base64_png(surface);
        if (picture_ == TerminalPicture::Kitty)
            return KITTY_DELETE_IMAGES + out + kitty_image(png, columns, rows);
        return out + iterm2_image(png, columns, rows);
    }

    static std::string sixel_at_size(const GraphicsSurface& surface, const TerminalSize& size)
    {
        // Cells of 10 by 20 pixels when the terminal does not tell.
        int cell_width = size.x_pixels > 0 ? std::max(size.x_pixels / size.columns, 1) : 10;
        int cell_height = size.y_pixels > 0 ? std::max(size.y_pixels / size.rows, 1) : 20;
        int height = std::min((size.rows - 1) * cell_height, size.columns * cell_width * 3 / 4);
        height = std::max(height, 3);
        int width = height * 4 / 3;
        int left = (size.columns - width / cell_width) / 2;
        return "\x1b[1;" + std::to_string(std::max(left, 0) + 1) + "H" + encode_sixel(surface, width, height);
    }

    TerminalPicture picture_;
    const GraphicsSurface* last_ = nullptr;
};

}

std::unique_ptr<Display> make_terminal_display(TerminalPicture picture)
{
    return std::make_unique<TerminalDisplay>(picture);
}
