// Serial lines on POSIX hosts: termios in raw mode, poll for the timeouts.
#include "serial_port.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A writer that stalls this long has nothing reading behind it.
constexpr int WRITE_STALL_MS = 3000;

bool speed_for(unsigned baud, speed_t& speed)
{
    switch (baud) {
    case 9600: speed = B9600; return true;
    case 19200: speed = B19200; return true;
    case 38400: speed = B38400; return true;
    case 57600: speed = B57600; return true;
    case 115200: speed = B115200; return true;
    case 230400: speed = B230400; return true;
#ifdef B460800
    case 460800: speed = B460800; return true;
#endif
#ifdef B921600
    case 921600: speed = B921600; return true;
#endif
    }
    return false;
}

int fd_of(const SerialPort& port)
{
    return static_cast<int>(port.handle);
}

int set_line(int fd, unsigned baud)
{
    speed_t speed;
    if (!speed_for(baud, speed))
        return EINVAL;
    termios line;
    if (tcgetattr(fd, &line) != 0)
        return errno == EINVAL ? ENOTTY : errno;
    cfmakeraw(&line);
    line.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE);
    line.c_cflag |= CS8 | CLOCAL | CREAD;
#ifdef CRTSCTS
    line.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // One byte satisfies a read: with O_NONBLOCK an empty line gives EAGAIN,
    // so a read of 0 can only mean the other end is gone.
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    if (cfsetispeed(&line, speed) != 0 || cfsetospeed(&line, speed) != 0)
        return EINVAL;
    if (tcsetattr(fd, TCSANOW, &line) != 0)
        return errno;
    tcflush(fd, TCIOFLUSH);
    return 0;
}

}

int open_serial_port(SerialPort& port, const char* path, unsigned baud)
{
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // A plain file or a pipe is no port: nothing is written to it.
    if (!isatty(fd)) {
        close(fd);
        return ENOTTY;
    }
    // One program at a time on a device: a second one's frames would mix with
    // the first's. The lock holds against our own programs, root's included;
    // the exclusive mode against others that open the port after us.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        return error;
    }
    ioctl(fd, TIOCEXCL);
    int error = set_line(fd, baud);
    if (error != 0) {
        close(fd);
        return error;
    }
    port.handle = fd;
    return 0;
}

long read_serial_port(SerialPort& port, std::uint8_t* buffer, std::size_t size, int timeout_ms)
{
    pollfd waiting = {fd_of(port), POLLIN, 0};
    int ready = poll(&waiting, 1, timeout_ms < 0 ? 0 : timeout_ms);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    if (ready == 0)
        return 0;
    long count = static_cast<long>(read(fd_of(port), buffer, size));
    if (count > 0)
        return count;
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    return -1;
}

bool write_serial_port(SerialPort& port, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        long count = static_cast<long>(write(fd_of(port), data, size));
        if (count > 0) {
            data += count;
            size -= static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd waiting = {fd_of(port), POLLOUT, 0};
        int ready = poll(&waiting, 1, WRITE_STALL_MS);
        if (ready == 0 || (ready > 0 && (waiting.revents & (POLLERR | POLLHUP)) != 0))
            return false;
    }
    return true;
}

void close_serial_port(SerialPort& port)
{
    if (port.handle == -1)
        return;
    // Unsent bytes would hold close up until they drain: a dead device never takes them.
    tcflush(fd_of(port), TCOFLUSH);
    close(fd_of(port));
    port.handle = -1;
}
