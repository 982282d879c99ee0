// Raw file access on Windows: the UTF-8 path becomes a wide one, so every name
// opens whatever the active code page, and the C runtime's descriptors stay in
// binary mode, so it never turns CR LF into LF behind the text rules.
#include "raw_file.h"

#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace {

// Long enough for any path the wide calls take.
constexpr int WIDE_PATH_CHARS = 32768;
wchar_t wide_path[WIDE_PATH_CHARS];

}

// Nothing to wait for here: a named pipe opens at once or not at all.
int open_raw_file(const char* path, RawOpen)
{
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide_path, WIDE_PATH_CHARS) == 0)
        return -1;
    int fd = _wopen(wide_path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return -1;
    struct _stat64 info;
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFDIR) {
        _close(fd);
        return -1;
    }
    return fd;
}

bool raw_file_is_regular(int fd)
{
    struct _stat64 info;
    return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

long read_raw_file(int fd, char* buffer, std::size_t size)
{
    unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    return _read(fd, buffer, count);
}

long write_raw_file(int fd, const char* data, std::size_t size)
{
    unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    return _write(fd, data, count);
}

bool write_whole_raw_file(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        long n = write_raw_file(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void close_raw_file(int fd)
{
    _close(fd);
}
