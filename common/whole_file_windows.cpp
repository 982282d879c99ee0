// Windows: a temporary file beside the target, then MoveFileEx over it.
#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <windows.h>

// Writes to a name made from the target's and the process id, and renames it over the target only
// once every byte is written and the file closed.
bool write_whole_file(const char* path, const char* bytes, std::size_t size)
{
    std::string temporary = std::string(path) + ".tmp" + std::to_string(GetCurrentProcessId());
    std::FILE* out = std::fopen(temporary.c_str(), "wbx");
    if (!out)
        return false;
    bool written = std::fwrite(bytes, 1, size, out) == size;
    // Closing flushes what is buffered, so it can fail after a full fwrite.
    written = std::fclose(out) == 0 && written;
    if (!written || !MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // MoveFileExA doesn't set errno, so a failed rename is given EACCES.
        int error = written ? EACCES : errno;
        std::remove(temporary.c_str());
        errno = error;
        return false;
    }
    return true;
}
