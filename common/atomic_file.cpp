// Temporary file beside the target, then rename; never over something that
// is not a plain file.
#include "atomic_file.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char TEMPORARY_PREFIX[] = ".maptools-";
constexpr std::size_t TEMPORARY_LENGTH = sizeof TEMPORARY_PREFIX - 1 + 8;

// What path finally names, following symbolic links even to a file not made yet.
bool final_target(std::string path, std::string& target)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT)
                return false;
            target = path;
            return true;
        }
        if (!S_ISLNK(status.st_mode)) {
            target = path;
            return true;
        }
        char link[PATH_MAX];
        ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length <= 0) {
            errno = length < 0 ? errno : ENOENT;
            return false;
        }
        if (static_cast<std::size_t>(length) == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string next(link, static_cast<std::size_t>(length));
        std::size_t slash = path.rfind('/');
        if (next.front() != '/' && slash != std::string::npos)
            next = path.substr(0, slash + 1) + next;
        path = next;
    }
    errno = ELOOP;
    return false;
}

// A short name, so that any name valid in the directory stays valid here.
std::string temporary_name(unsigned attempt)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned long long bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits)
        bits = static_cast<unsigned long long>(getpid()) * 0x9E3779B97F4A7C15ULL + attempt;
    std::string name = TEMPORARY_PREFIX;
    for (int i = 0; i < 8; ++i, bits /= sizeof alphabet - 1)
        name += alphabet[bits % (sizeof alphabet - 1)];
    return name;
}

// A temporary file no process has locked for this long was left by one that
// was killed while writing it (a live writer locks it at once).
constexpr time_t STALE_SECONDS = 60;

bool temporary_shape(const char* name)
{
    std::string_view text(name);
    if (text.size() != TEMPORARY_LENGTH || text.substr(0, sizeof TEMPORARY_PREFIX - 1) != TEMPORARY_PREFIX)
        return false;
    for (char c : text.substr(sizeof TEMPORARY_PREFIX - 1)) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes the temporary files of ours that a killed writer left in the
// folder: our name's shape, a regular file of this user, old, and locked by
// no process. Anything else stays.
void remove_stale_temporaries(int directory, const std::string& own)
{
    int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = fdopendir(listing);
    if (!entries) {
        close(listing);
        return;
    }
    time_t now = time(nullptr);
    while (dirent* entry = readdir(entries)) {
        if (!temporary_shape(entry->d_name) || own == entry->d_name)
            continue;
        int fd = openat(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {}, named {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            now - info.st_mtime > STALE_SECONDS && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(directory, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == info.st_ino &&
            named.st_dev == info.st_dev)
            unlinkat(directory, entry->d_name, 0);
        close(fd);
    }
    closedir(entries);
}

// The signals whose default action ends the process and that arrive from
// outside; faults stay deliverable.
sigset_t ending_signals()
{
    sigset_t set;
    sigfillset(&set);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&set, fault);
    return set;
}

}

AtomicFile::~AtomicFile()
{
    abandon();
}

bool AtomicFile::open(const std::string& path)
{
    abandon();
    std::string target;
    if (!final_target(path, target))
        return false;
    return open_replacement(target);
}

bool AtomicFile::open_replacement(const std::string& target)
{
    std::size_t slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    name_ = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name_.empty()) {
        errno = EISDIR;
        return false;
    }
    // Names relative to the directory: the temporary's path is never longer than the target's.
    directory_ = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory_ < 0)
        return false;

    struct stat existing {};
    bool exists = fstatat(directory_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) {
        abandon();
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        abandon();
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // Only a file we may write is replaced, as a shell's redirection would.
    if (exists && faccessat(directory_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
        abandon();
        return false;
    }

    sigset_t ending = ending_signals();
    sigprocmask(SIG_BLOCK, &ending, &saved_mask_);
    signals_held_ = true;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary_ = temporary_name(attempt);
        fd = openat(directory_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        temporary_.clear();
        abandon();
        return false;
    }
    // Locked while it lives, so a later save can tell it from one a killed writer left.
    flock(fd, LOCK_EX | LOCK_NB);
    remove_stale_temporaries(directory_, temporary_);
    if (exists) {
        // The picture takes the old file's place: its mode, its owner where we
        // may give it (root), else its group where we belong to it.
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0)
            static_cast<void>(fchown(fd, static_cast<uid_t>(-1), existing.st_gid) == 0);
        fchmod(fd, existing.st_mode & 07777);
    }
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        int saved = errno;
        close(fd);
        errno = saved;
        abandon();
        return false;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (!stream_)
        return false;
    int failure = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_))
        failure = errno != 0 ? errno : EIO;
    else if (fsync(fileno(stream_)) != 0)
        failure = errno;
    if (std::fclose(stream_) != 0 && failure == 0)
        failure = errno;
    stream_ = nullptr;
    if (failure == 0) {
        if (renameat(directory_, temporary_.c_str(), directory_, name_.c_str()) == 0)
            temporary_.clear();
        else
            failure = errno;
    }
    abandon();
    errno = failure;
    return failure == 0;
}

// Keeps errno: it tells why the file was given up.
void AtomicFile::abandon()
{
    int saved = errno;
    if (stream_)
        std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty())
        unlinkat(directory_, temporary_.c_str(), 0);
    temporary_.clear();
    if (directory_ >= 0)
        close(directory_);
    directory_ = -1;
    release_signals();
    errno = saved;
}

void AtomicFile::release_signals()
{
    // A signal that came meanwhile takes effect now, with no temporary file left.
    if (signals_held_)
        sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    signals_held_ = false;
}
