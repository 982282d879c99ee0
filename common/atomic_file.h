// Where a written file goes. A regular file, or the target of a symbolic link
// to one, is replaced whole from a temporary file beside it, so a reader never
// sees half of it; anything else that exists (a FIFO, a device) is written in
// place, never replaced; "-" is standard output.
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

    // Opens the file's stream; false (errno set) when it cannot. From here
    // until commit or destruction the signals that end a process are held
    // back while a temporary file exists, so one never outlives the process.
    bool open(const std::string& path);
    std::FILE* stream() const { return stream_; }

    // Flushes, syncs and renames into place; false (errno set) on any failure,
    // which removes the temporary file and leaves the target as it was.
    bool commit();

private:
    enum class Kind { Closed, Replace, InPlace, StandardOutput };

    bool open_replacement(const std::string& target);
    void abandon();
    void release_signals();

    Kind kind_ = Kind::Closed;
    std::FILE* stream_ = nullptr;
    int directory_ = -1;           // the target's directory, while replacing
    std::string name_;             // the target's name in it
    std::string temporary_;        // the temporary file's name in it
    bool signals_held_ = false;
    sigset_t saved_mask_ {};
};
