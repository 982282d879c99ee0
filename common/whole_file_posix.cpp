// POSIX hosts: through AtomicFile, which follows links and keeps the mode.
#include "whole_file.h"

#include <cstdio>

#include "atomic_file.h"

bool write_whole_file(const char* path, const char* bytes, std::size_t size)
{
    AtomicFile file;
    if (!file.open(path))
        return false;
    return std::fwrite(bytes, 1, size, file.stream()) == size && file.commit();
}
