// The DOS text rules live here and nowhere else: CR LF reads as LF, any other
// CR stays, the first Ctrl-Z ends the input, every other byte passes unchanged.
#include "text_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void reset(TextInput& input, int fd)
{
    input.fd = fd;
    input.pos = 0;
    input.end = 0;
    input.ended = false;
    input.read_error = 0;
}

// Reads the next block; false once the input is at its end or failed.
bool refill(TextInput& input)
{
    for (;;) {
        ssize_t n = read(input.fd, input.block.data(), std::min(input.block.size(), input.read_limit));
        if (n > 0) {
            input.pos = 0;
            input.end = static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) {
            if (input.interrupted)
                input.interrupted(input.interrupted_context);
            continue;
        }
        if (n < 0)
            input.read_error = errno;
        input.ended = true;
        return false;
    }
}

// The next character under the text rules, or -1 once the input has ended.
int next_char(TextInput& input)
{
    if (input.ended)
        return -1;
    if (input.pos == input.end && !refill(input))
        return -1;
    char c = input.block[input.pos++];
    if (c == CTRL_Z) {
        input.ended = true;
        return -1;
    }
    if (c != '\r')
        return static_cast<unsigned char>(c);
    // The pair may be split across two blocks. A CR that ends the file stays.
    if (input.pos == input.end && !refill(input))
        return '\r';
    if (input.block[input.pos] != '\n')
        return '\r';
    ++input.pos;
    return '\n';
}

// Lines that lie whole in the block with no Ctrl-Z and at most a CR right
// before their LF; everything else takes the general path.
bool read_line_in_block(TextInput& input, TextLine& line)
{
    const char* start = input.block.data() + input.pos;
    std::size_t window = std::min(input.end - input.pos, MAX_LINE_CHARS);
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', window));
    std::size_t span = lf ? static_cast<std::size_t>(lf - start) + 1 : 0;
    if (!lf && window == MAX_LINE_CHARS)
        span = window;
    if (span == 0 || std::memchr(start, CTRL_Z, span))
        return false;

    const char* cr = static_cast<const char*>(std::memchr(start, '\r', span));
    if (!cr) {
        line.text = start;
        line.length = span;
    } else if (lf && cr == lf - 1) {
        std::size_t before = span - 2;
        std::memcpy(line.storage.data(), start, before);
        line.storage[before] = '\n';
        line.text = line.storage.data();
        line.length = before + 1;
    } else {
        return false;
    }
    input.pos += span;
    return true;
}

}

bool open_text_input(TextInput& input, const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return false;
    }
    reset(input, fd);
    return true;
}

void attach_text_input(TextInput& input, int fd)
{
    reset(input, fd);
}

void close_text_input(TextInput& input)
{
    if (input.fd >= 0)
        close(input.fd);
    input.fd = -1;
    input.ended = true;
}

bool read_text_line(TextInput& input, TextLine& line)
{
    if (input.ended)
        return false;
    if (read_line_in_block(input, line))
        return true;

    std::size_t n = 0;
    while (n < MAX_LINE_CHARS) {
        int c = next_char(input);
        if (c < 0)
            break;
        line.storage[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (input.read_error != 0)
        return false;
    line.text = line.storage.data();
    line.length = n;
    return n > 0;
}
