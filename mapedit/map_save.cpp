// Atomic replacement of the map text file.
#include "map_save.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so call it directly after the call that failed.
EditError failure(const char* message)
{
    return EditError::host(errno, message);
}

// One write may take only part of the text, so the loop drops what was taken and goes on. An
// interrupted write is tried again; a write of 0 bytes counts as failure, or the loop might never
// end.
bool write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}

EditError replace_file(const std::string& path, std::string_view text)
{
    // The link's target is replaced, beside itself, so the link stays a link.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return failure("Could not find the file to save");
    std::string target = resolved;
    std::free(resolved);
    struct stat info;
    if (stat(target.c_str(), &info) != 0)
        return failure("Could not find the file to save");
    if (!S_ISREG(info.st_mode))
        return EditError::suite(SuiteFailure::InvalidArgument, "Can save only to a regular file");

    // A short name, so a long file name cannot make it too long.
    std::string temporary = target.substr(0, target.rfind('/') + 1) + ".mapedit-XXXXXX";
    // mkstemp fills in the X's in place, so temporary then holds the real name for rename and
    // unlink.
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return failure("Could not create the new file beside the old one");
    const char* step = "Could not give the new file the old one's permissions";
    // mkstemp gives access to the owner alone. The mask keeps the mode bits and drops the file
    // type.
    bool done = fchmod(fd, info.st_mode & 07777) == 0;
    if (done) {
        step = "Could not write the new file";
        // The data must reach the disk before rename makes it the only copy.
        done = write_all(fd, text) && fsync(fd) == 0;
    }
    // Saved here because close may change errno. An earlier error wins over one from close.
    int error = errno;
    if (close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done) {
        step = "Could not replace the old file";
        done = rename(temporary.c_str(), target.c_str()) == 0;
        error = errno;
    }
    if (!done) {
        unlink(temporary.c_str());
        return EditError::host(error, step);
    }
    return {};
}
