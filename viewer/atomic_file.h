// A file written under a temporary name and renamed into place, so a reader
// never sees half of it.
#pragma once

#include <cstdio>
#include <string>

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Creates the temporary file beside path; false (errno set) when it cannot.
    bool open(const std::string& path);
    std::FILE* stream() const { return stream_; }

    // Flushes, syncs and renames into place; false (errno set) on any failure,
    // which removes the temporary file and leaves path as it was.
    bool commit();

private:
    void abandon();

    std::string path_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
};
