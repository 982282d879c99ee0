// A program's output written to a named file whole: the new bytes under a
// temporary name beside it, then renamed over it, so the file is either as
// it was or holds all of them.
#pragma once

#include <cstddef>

// False, with errno set, when the file could not be written; it is then as
// it was and no temporary file is left.
bool write_whole_file(const char* path, const char* bytes, std::size_t size);
