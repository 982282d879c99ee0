// Saving: replaced whole where that keeps everything, else in place after a
// safe copy, as an editor that may not lose what the file was.
#include "map_save.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "atomic_file.h"
#include "recovery_file.h"

namespace {

constexpr char BACKUP_SUFFIX[] = ".mapedit-backup";

// The signals from outside that end a process wait while the file is half
// written; faults stay deliverable.
class EndingSignalsHeld {
public:
    EndingSignalsHeld()
    {
        sigset_t set;
        sigfillset(&set);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
            sigdelset(&set, fault);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t saved_;
};

bool write_all_at(int fd, const char* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        ssize_t n = pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// Copies every byte of from into to, both from their start; to ends there.
bool copy_bytes(int from, int to)
{
    char block[64 * 1024];
    off_t at = 0;
    for (;;) {
        ssize_t n = pread(from, block, sizeof block, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!write_all_at(to, block, static_cast<std::size_t>(n), at))
            return false;
        at += n;
    }
    return ftruncate(to, at) == 0 && fsync(to) == 0;
}

std::vector<std::string> xattr_names(int fd, bool& ok)
{
    std::vector<std::string> names;
    ssize_t size = flistxattr(fd, nullptr, 0);
    ok = size >= 0 || errno == ENOTSUP;
    if (size <= 0)
        return names;
    std::vector<char> list(static_cast<std::size_t>(size));
    size = flistxattr(fd, list.data(), list.size());
    ok = size >= 0;
    for (ssize_t at = 0; at < size;) {
        std::string attribute(list.data() + at);
        at += static_cast<ssize_t>(attribute.size()) + 1;
        names.push_back(std::move(attribute));
    }
    return names;
}

// Gives to the extended attributes of from (ACLs among them) and no others.
bool copy_xattrs(int from, int to)
{
    bool ok_from = true, ok_to = true;
    std::vector<std::string> theirs = xattr_names(from, ok_from);
    std::vector<std::string> ours = xattr_names(to, ok_to);
    if (!ok_from || !ok_to)
        return false;
    for (const std::string& name : ours) {
        bool kept = false;
        for (const std::string& other : theirs)
            kept = kept || other == name;
        // One the folder gave the new file (a default ACL) that the old had not.
        if (!kept && fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    for (const std::string& name : theirs) {
        ssize_t size = fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        std::vector<char> value(static_cast<std::size_t>(size));
        size = fgetxattr(from, name.c_str(), value.data(), value.size());
        if (size < 0 || fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0)
            return false;
    }
    return true;
}

// Whether the new file has become all the old one was: owner, group, mode,
// extended attributes.
bool takes_identity(int old_fd, const struct stat& old, int fd)
{
    if (!copy_xattrs(old_fd, fd) || fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    struct stat now;
    return fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

// A new file of ours for the old bytes: beside the file, else under the state folder.
int open_backup(const std::string& path, std::string& backup)
{
    std::vector<std::string> folders;
    std::string in_state = state_place(path, BACKUP_SUFFIX, folders);
    for (const std::string& place : {path + BACKUP_SUFFIX, in_state}) {
        if (place.empty())
            continue;
        if (place == in_state) {
            for (const std::string& folder : folders)
                mkdir(folder.c_str(), 0700);
        }
        // One left by a save that was cut short holds an older copy: a new name.
        for (int number = 1; number <= 9; ++number) {
            std::string name = number == 1 ? place : place + "." + std::to_string(number);
            int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                backup = name;
                return fd;
            }
            if (errno != EEXIST)
                break;
        }
    }
    return -1;
}

SaveOutcome write_in_place(const std::string& path, std::string_view text)
{
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {Failure::host(errno, "Could not open the file to write it in place")};
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return {Failure(SuiteFailure::InvalidArgument, "Can save only to a regular file")};
    }
    std::string backup;
    int copy = open_backup(path, backup);
    if (copy < 0 || !copy_bytes(fd, copy)) {
        int error = errno;
        if (copy >= 0) {
            close(copy);
            unlink(backup.c_str());
        }
        close(fd);
        return {Failure::host(error, "Could not keep a copy of the old file before writing it in place")};
    }
    SaveOutcome outcome;
    {
        EndingSignalsHeld held;
        if (!write_all_at(fd, text.data(), text.size(), 0) || ftruncate(fd, static_cast<off_t>(text.size())) != 0 ||
            fsync(fd) != 0) {
            int error = errno;
            if (copy_bytes(copy, fd))
                outcome.failure = Failure::host(error, "Could not save");
            else
                outcome.failure = Failure::host(error, "Could not save, nor put the old bytes back: they are in " + backup);
        }
    }
    close(copy);
    if (close(fd) != 0 && !outcome.failure.failed())
        outcome.failure = Failure::host(errno, "Could not save");
    if (!outcome.failure.failed() || outcome.failure.message == "Could not save")
        unlink(backup.c_str());
    return outcome;
}

bool folder_refuses(int error)
{
    return error == EACCES || error == EPERM;
}

// Through AtomicFile; identity_lost when the new file could not become all
// the old one was, which is then left alone.
SaveOutcome replace_whole(const std::string& path, std::string_view text, const struct stat* old, bool& identity_lost)
{
    int old_fd = old ? open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    if (old && old_fd < 0)
        return {Failure::host(errno, "Could not save")};
    AtomicFile file;
    if (!file.open(path)) {
        int error = errno;
        if (old_fd >= 0)
            close(old_fd);
        return {Failure::host(error, "Could not create the new file beside the old one"), old && folder_refuses(error)};
    }
    identity_lost = old && !takes_identity(old_fd, *old, fileno(file.stream()));
    if (old_fd >= 0)
        close(old_fd);
    if (identity_lost)
        return {};
    if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size() || !file.commit()) {
        int error = errno;
        return {Failure::host(error, "Could not save"), old && folder_refuses(error)};
    }
    return {};
}

}

SaveOutcome save_file(const std::string& path, std::string_view text, bool in_place)
{
    struct stat info;
    bool exists = stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return {Failure::host(errno, "Could not find the file to save")};
    // A map file is written as a file, never into a device or a pipe.
    if (exists && !S_ISREG(info.st_mode))
        return {Failure(SuiteFailure::InvalidArgument, "Can save only to a regular file")};
    if (exists && access(path.c_str(), W_OK) != 0)
        return {Failure::host(errno, "Could not save")};
    // Another name shares the file: only writing it keeps them one file.
    if (exists && (in_place || info.st_nlink > 1))
        return write_in_place(path, text);

    bool identity_lost = false;
    SaveOutcome outcome = replace_whole(path, text, exists ? &info : nullptr, identity_lost);
    // What the new file cannot be given is kept by writing the old one.
    return identity_lost ? write_in_place(path, text) : outcome;
}

Failure save_new_file(const std::string& path, std::string_view text)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return Failure::host(errno, "Could not save as " + path);
    bool written;
    {
        EndingSignalsHeld held;
        written = write_all_at(fd, text.data(), text.size(), 0) && fsync(fd) == 0;
    }
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(path.c_str());
        return Failure::host(error, "Could not save as " + path);
    }
    return {};
}
