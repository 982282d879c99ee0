// Temporary file, then rename.
#include "atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// Collects output in a mkstemp file beside the target until commit() renames it over the target. A
// null stream_ means nothing is left to close and an empty temporary_ nothing to unlink, so
// abandon() may run in any state, also after a commit.
AtomicFile::~AtomicFile()
{
    abandon();
}

bool AtomicFile::open(const std::string& path)
{
    abandon();
    path_ = path;
    temporary_ = path + ".XXXXXX";
    int fd = mkstemp(temporary_.data());
    if (fd < 0) {
        temporary_.clear();
        return false;
    }
    // mkstemp makes the file private; the picture gets the usual permissions.
    mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once; 022 gives 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        int saved = errno;
        close(fd);
        abandon();
        errno = saved;
        return false;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (!stream_)
        return false;
    bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && fsync(fileno(stream_)) == 0;
    int saved = errno;
    // fclose stands first so that it runs even when the flush failed.
    written = std::fclose(stream_) == 0 && written;
    stream_ = nullptr;
    if (!written || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        if (written)
            saved = errno;
        abandon();
        errno = saved;
        return false;
    }
    temporary_.clear();
    return true;
}

void AtomicFile::abandon()
{
    if (stream_)
        std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    temporary_.clear();
}
