// A file replaced whole: a regular file, or the target of a symbolic link to
// one, gets its new bytes under a temporary name beside it and then the name,
// so a reader never sees half of it. Anything else that exists (a directory,
// a FIFO, a device) is refused, never replaced; "-" is a file of that name.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Opens the temporary file's stream; false (errno set) when it cannot:
    // EISDIR for a directory, EINVAL for any other file that is not regular. From here
    // until commit or destruction the signals that end a process are held
    // back while a temporary file exists, so one never outlives the process;
    // the temporary file is locked while it lives, and the ones a process
    // killed meanwhile left (SIGKILL) are removed: unlocked, a minute old.
    bool open(const std::string& path);
    std::FILE* stream() const { return stream_; }

    // Flushes, syncs and renames into place; false (errno set) on any failure,
    // which removes the temporary file and leaves the target as it was.
    bool commit();

private:
    bool open_replacement(const std::string& target);
    void abandon();
    void release_signals();

    std::FILE* stream_ = nullptr;
    int directory_ = -1;           // the target's directory, while replacing
    std::string name_;             // the target's name in it
    std::string temporary_;        // the temporary file's name in it
    bool signals_held_ = false;
#ifndef _WIN32
    sigset_t saved_mask_ {};
#endif
};
