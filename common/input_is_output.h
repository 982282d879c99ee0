// Whether standard output is an input file, as in "mapmerge s.hex map.txt > s.hex".
#pragma once

// True when standard output and the open descriptor fd are one regular file
// (the same device and inode). The shell has emptied such a file before the
// program started, so its output would be made from nothing. Devices such as
// /dev/null for both are not regular files and pass.
bool input_is_output(int fd);

// True when path names the regular file open as fd, however it is named (a
// link, another path to it, a hard link). False when path names nothing yet.
bool path_is_open_file(const char* path, int fd);
