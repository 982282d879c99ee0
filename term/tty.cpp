// Where the terminal is given back: restore writes the way back its owner
// keeps current and puts the found modes back. Everything here that restore
// reaches is safe in a signal handler (write, poll, tcsetattr).
#include "tty.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "raw_file.h"

namespace {

constexpr TerminalSize FALLBACK_SIZE {80, 25, 0, 0};

// Changes to the way back must not meet a handler reading it half made.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

}

bool Tty::open()
{
    if (fd_ < 0)
        fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    return fd_ >= 0;
}

void Tty::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    modes_changed_ = 0;
    way_back_length_ = 0;
}

TerminalSize Tty::size() const
{
    winsize size {};
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return FALLBACK_SIZE;
    return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

bool Tty::tells_size() const
{
    winsize size {};
    return ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0;
}

void Tty::write(std::string_view text) const
{
    write_whole_raw_file(fd_, text.data(), text.size());
}

bool Tty::save_modes()
{
    return modes_changed_ || tcgetattr(fd_, &found_) == 0;
}

void Tty::set_modes(const termios& modes)
{
    modes_changed_ = 1;
    tcsetattr(fd_, TCSANOW, &modes);
}

void Tty::restore_modes()
{
    if (!modes_changed_)
        return;
    tcsetattr(fd_, TCSANOW, &found_);
    modes_changed_ = 0;
}

void Tty::set_way_back(std::string_view text)
{
    SignalsBlocked blocked;
    std::size_t n = std::min(text.size(), WAY_BACK_SIZE);
    // An empty view may hold no pointer at all.
    if (n > 0)
        std::memcpy(way_back_, text.data(), n);
    way_back_length_ = static_cast<sig_atomic_t>(n);
}

void Tty::restore()
{
    int saved_errno = errno;
    auto n = static_cast<std::size_t>(way_back_length_);
    way_back_length_ = 0;
    write({way_back_, n});
    restore_modes();
    errno = saved_errno;
}

std::int64_t now_ms()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
