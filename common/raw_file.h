// A file's raw bytes through the host's own calls: the one place that opens,
// reads and writes descriptors, so the text rules above it are the same everywhere.
#pragma once

#include <cstddef>

// How an open meets a FIFO. The programs that read a stream wait for its
// writer; the editor, which edits only a regular file, must not hang on one.
enum class RawOpen {
    Waiting,
    NonBlocking, // returns at once, and a terminal never becomes the controlling one
};

// The descriptor of path opened for reading, or -1 when it cannot be opened
// or names a directory. path is UTF-8 on every host.
int open_raw_file(const char* path, RawOpen how = RawOpen::Waiting);

// Whether fd is a regular file: not a FIFO, a device or a socket.
bool raw_file_is_regular(int fd);

// Up to size bytes into buffer: the count, 0 at the end of the file, or -1
// with errno set (EINTR when a signal interrupted the read).
long read_raw_file(int fd, char* buffer, std::size_t size);

// Writes size bytes from data as they are: the count written, or -1 with errno set.
long write_raw_file(int fd, const char* data, std::size_t size);

// Writes all size bytes, through interrupted writes and, on a descriptor
// that would block, waiting until it can be written. False at a failure,
// errno set. Safe in a signal handler.
bool write_whole_raw_file(int fd, const char* data, std::size_t size);

void close_raw_file(int fd);
