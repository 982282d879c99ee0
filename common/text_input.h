// DOS text-mode input over a file's raw bytes, and the line reader on top of it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "read_paths.h"

constexpr std::size_t MAX_LINE_CHARS = 254;
constexpr std::size_t INPUT_BLOCK_BYTES = 64 * 1024;
constexpr char CTRL_Z = 0x1A;
// The line-break search reads whole 32-byte groups, a little past the data.
constexpr std::size_t BLOCK_PADDING = 32;

static_assert(INPUT_BLOCK_BYTES >= MAX_LINE_CHARS);

// An input opened for reading: the raw block last read and the ended state.
// Once ended it stays ended; read_error then holds the host error number of
// a failed read, or 0 when the input simply ran out (end of file, Ctrl-Z).
struct TextInput {
    int fd = -1;
    std::size_t read_limit = INPUT_BLOCK_BYTES; // bytes asked for per read; tests split blocks with it
    std::size_t pos = 0;
    std::size_t end = 0;
    bool ended = false;
    int read_error = 0;
    std::size_t block_start = 0; // offset of block[0] from where reading began
    // Set by attach_text_memory: the bytes not yet read, instead of fd.
    const char* memory = nullptr;
    std::size_t memory_left = 0;
    std::array<char, INPUT_BLOCK_BYTES + BLOCK_PADDING> block;
};

// One line as read_text_line returns it. text points into storage or into the
// input's block, so it is valid only until the next read from that input.
struct TextLine {
    const char* text = nullptr;
    std::size_t length = 0;
    std::size_t storage_offset = 0; // where storage[0] lay, for line_offset
    std::array<char, MAX_LINE_CHARS> storage;

    std::string_view view() const { return {text, length}; }
};

// False when path cannot be opened for reading or names a directory.
bool open_text_input(TextInput& input, const char* path);

// Where the line's first character lay in the input, counted from where
// reading began. Each character stands at that offset + its index, except a
// final LF read from CR LF: the LF is one byte further on. A line read in
// place in the block gets it from its position there, so the fast path pays
// nothing for it. Valid until the next read.
std::size_t line_offset(const TextInput& input, const TextLine& line);

// Reads an already open descriptor, such as standard input.
void attach_text_input(TextInput& input, int fd);

// open_text_input, but "-" reads standard input, for the programs that take it.
bool open_text_input_or_stdin(TextInput& input, const char* path);

// Reads size bytes at data, which must outlive the reading; the bytes are
// copied block by block, so the CR LF rule never changes them.
void attach_text_memory(TextInput& input, const char* data, std::size_t size);

void close_text_input(TextInput& input);

// The next line: up to and including the next LF, but at most MAX_LINE_CHARS
// characters; a longer physical line comes in pieces. A CR before a LF is
// dropped, the first Ctrl-Z ends the input. False at the end of the input, and
// on a read error, which loses the characters collected for the line.
bool read_text_line(TextInput& input, TextLine& line);

// The index of the first LF, CR or Ctrl-Z among the n bytes at p, or n; the
// line reader takes the SSE2 form where it is built. That one reads whole
// groups of 32 bytes, up to 31 bytes past the n (BLOCK_PADDING).
std::size_t find_line_break_portable(const char* p, std::size_t n);
#ifdef MAPTOOLS_READ_WITH_SSE2
std::size_t find_line_break_sse2(const char* p, std::size_t n);
#endif
