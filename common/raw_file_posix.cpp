// Raw file access on POSIX hosts.
#include "raw_file.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// Callers reach files through plain descriptors here: one is opened, passed to the type check, the
// reads or the writes, and then closed by whoever holds it.
int open_raw_file(const char* path, RawOpen how)
{
    // O_NONBLOCK lets a named pipe open for reading without waiting for a writer; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    int flags = how == RawOpen::NonBlocking ? O_NONBLOCK | O_NOCTTY : 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return -1;
    struct stat info;
    // open succeeds on a directory when asked only to read, so its type is checked here.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool raw_file_is_regular(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

long read_raw_file(int fd, char* buffer, std::size_t size)
{
    return static_cast<long>(read(fd, buffer, size));
}

long write_raw_file(int fd, const char* data, std::size_t size)
{
    return static_cast<long>(write(fd, data, size));
}

bool write_whole_raw_file(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Retrying at once would spin while the descriptor is full, so this sleeps without a
            // time limit until it takes bytes again.
            pollfd writable {fd, POLLOUT, 0};
            if (poll(&writable, 1, -1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        if (n < 0)
            return false;
        // A write of nothing that fails nothing would repeat for ever.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        // A write may take only part: 4 of 10 bytes taken leaves 6 for the next round.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void close_raw_file(int fd)
{
    close(fd);
}
