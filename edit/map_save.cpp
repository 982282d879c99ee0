// Saving through the suite's one way of replacing a file.
#include "map_save.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "atomic_file.h"

Failure replace_file(const std::string& path, std::string_view text)
{
    struct stat info;
    bool exists = stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return Failure::host(errno, "Could not find the file to save");
    // A map file is replaced, never written into a device or a pipe in its place.
    if (exists && !S_ISREG(info.st_mode))
        return Failure(SuiteFailure::InvalidArgument, "Can save only to a regular file");
    AtomicFile file;
    if (!file.open(path))
        return Failure::host(errno, "Could not create the new file beside the old one");
    if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size() || !file.commit())
        return Failure::host(errno, "Could not save");
    return {};
}
