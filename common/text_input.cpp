// The DOS text rules live here and nowhere else: CR LF reads as LF, any other
// CR stays, the first Ctrl-Z ends the input, every other byte passes unchanged.
#include "text_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "raw_file.h"

#ifdef MAPTOOLS_READ_WITH_SSE2
#include <emmintrin.h>
#endif

std::size_t find_line_break_portable(const char* p, std::size_t n)
{
    std::size_t i = 0;
    while (i < n && p[i] != '\n' && p[i] != '\r' && p[i] != CTRL_Z)
        ++i;
    return i;
}

#ifdef MAPTOOLS_READ_WITH_SSE2
namespace {

// A bit for each of the 16 bytes at p that is a LF, CR or Ctrl-Z.
unsigned line_break_bits(const char* p)
{
    __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(group, _mm_set1_epi8('\n')),
                                             _mm_cmpeq_epi8(group, _mm_set1_epi8('\r'))),
                                _mm_cmpeq_epi8(group, _mm_set1_epi8(CTRL_Z)));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

}

std::size_t find_line_break_sse2(const char* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; i += 32) {
        if (unsigned bits = line_break_bits(p + i) | (line_break_bits(p + i + 16) << 16))
            return std::min(n, i + static_cast<std::size_t>(__builtin_ctz(bits)));
    }
    return n;
}
#endif

namespace {

void reset(TextInput& input, int fd)
{
    input.fd = fd;
    input.pos = 0;
    input.end = 0;
    input.ended = false;
    input.read_error = 0;
    input.block_start = 0;
    input.memory = nullptr;
    input.memory_left = 0;
}

std::size_t read_memory(TextInput& input, char* into, std::size_t limit)
{
    std::size_t n = std::min(limit, input.memory_left);
    std::memcpy(into, input.memory, n);
    input.memory += n;
    input.memory_left -= n;
    return n;
}

long read_some(TextInput& input, char* into, std::size_t limit)
{
    return input.memory ? static_cast<long>(read_memory(input, into, limit)) : read_raw_file(input.fd, into, limit);
}

constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

// A UTF-8 byte-order mark that a Windows editor put before the first line is
// no part of it. A first block shorter than the mark reads on until it is
// told apart.
std::size_t byte_order_mark_length(TextInput& input, std::size_t& end)
{
    std::size_t limit = std::min(INPUT_BLOCK_BYTES, input.read_limit);
    while (end < 3 && std::memcmp(input.block.data(), BYTE_ORDER_MARK, end) == 0) {
        long n = read_some(input, input.block.data() + end, std::min(limit, INPUT_BLOCK_BYTES - end));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        end += static_cast<std::size_t>(n);
    }
    return end >= 3 && std::memcmp(input.block.data(), BYTE_ORDER_MARK, 3) == 0 ? 3 : 0;
}

// Reads the next block; false once the input is at its end or failed.
bool refill(TextInput& input)
{
    bool first = input.block_start == 0 && input.end == 0;
    input.block_start += input.end;
    for (;;) {
        std::size_t limit = std::min(INPUT_BLOCK_BYTES, input.read_limit);
        long n = read_some(input, input.block.data(), limit);
        if (n > 0) {
            input.end = static_cast<std::size_t>(n);
            input.pos = first ? byte_order_mark_length(input, input.end) : 0;
            if (input.pos < input.end)
                return true;
            // The block held the mark alone: read on.
            first = false;
            input.block_start += input.end;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            input.read_error = errno;
        input.ended = true;
        return false;
    }
}

// The next character under the text rules, or -1 once the input has ended.
// The rules' home: read_line_in_block applies the CR LF one for a pair that
// lies whole in the block and leaves every other CR and any Ctrl-Z to this.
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

std::size_t find_line_break(const char* p, std::size_t n)
{
#ifdef MAPTOOLS_READ_WITH_SSE2
    return find_line_break_sse2(p, n);
#else
    return find_line_break_portable(p, n);
#endif
}

// Lines that lie whole in the block and end in LF or CR LF with no other CR
// or Ctrl-Z, and 254-character pieces of neither; everything else takes the
// general path. A CR LF is turned into the line's LF in the block itself, as
// next_char reads it; a unit test compares the two paths at every offset.
bool read_line_in_block(TextInput& input, TextLine& line)
{
    char* start = input.block.data() + input.pos;
    std::size_t available = input.end - input.pos;
    std::size_t window = std::min(available, MAX_LINE_CHARS);
    std::size_t i = find_line_break(start, window);
    std::size_t length = i + 1;
    std::size_t consumed = length;
    if (i == window && window == MAX_LINE_CHARS) {
        length = consumed = window;
    } else if (i == window) {
        return false;
    } else if (start[i] == '\r' && i + 1 < available && start[i + 1] == '\n') {
        start[i] = '\n';
        ++consumed;
    } else if (start[i] != '\n') {
        return false;
    }
    line.text = start;
    line.length = length;
    input.pos += consumed;
    return true;
}

}

bool open_text_input(TextInput& input, const char* path)
{
    int fd = open_raw_file(path);
    if (fd < 0)
        return false;
    reset(input, fd);
    return true;
}

void attach_text_input(TextInput& input, int fd)
{
    reset(input, fd);
}

bool open_text_input_or_stdin(TextInput& input, const char* path)
{
    if (path[0] == '-' && path[1] == '\0') {
        attach_text_input(input, 0);
        return true;
    }
    return open_text_input(input, path);
}

void attach_text_memory(TextInput& input, const char* data, std::size_t size)
{
    reset(input, -1);
    // Any pointer will do for an empty input: it only has to mark the source.
    input.memory = size ? data : "";
    input.memory_left = size;
}

void close_text_input(TextInput& input)
{
    if (input.fd >= 0)
        close_raw_file(input.fd);
    input.fd = -1;
    input.ended = true;
}

std::size_t line_offset(const TextInput& input, const TextLine& line)
{
    // A line in the block lies where it was read: no refill came since.
    if (line.text != line.storage.data())
        return input.block_start + static_cast<std::size_t>(line.text - input.block.data());
    return line.storage_offset;
}

bool read_text_line(TextInput& input, TextLine& line)
{
    if (input.ended)
        return false;
    if (read_line_in_block(input, line))
        return true;
    // A spent block is refilled first, so a byte-order mark it passes over is
    // behind the offset the line gets.
    if (input.pos == input.end && !refill(input))
        return false;
    if (read_line_in_block(input, line))
        return true;
    line.storage_offset = input.block_start + input.pos;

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
