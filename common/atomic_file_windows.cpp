// Windows: a temporary file beside the target, then MoveFileEx over it, so a
// reader never sees half of it; never over a directory. Names are UTF-8.
#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace {

// Writes the new content to a fresh file in the target's folder, then moves it over the target:
// open, write to the stream, commit. Here name_ and temporary_ hold paths with their folder, and a
// non-empty temporary_ means a file still to be removed. commit clears it on success and failure
// alike once the stream is open; abandon, run by the destructor and by a new open, deletes what is
// left.
std::wstring wide(const std::string& path)
{
    // The length counts the closing zero, so "ab" gives 3 and is cut to 2 below. Invalid UTF-8
    // fails and returns an empty string, which open refuses just like an empty path.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, text.data(), length);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
}

std::string temporary_beside(const std::string& target, unsigned attempt)
{
    // The colon counts too: "C:map.txt" has the folder "C:". Staying in the target's folder keeps
    // the move on one volume.
    std::size_t slash = target.find_last_of("/\\:");
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // The attempt number is mixed in, so a retry within the same clock tick still gets another
    // name.
    unsigned long long bits = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
                              (0x9E3779B97F4A7C15ULL * (attempt + 1));
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".maptools-";
    for (int i = 0; i < 8; ++i, bits /= sizeof alphabet - 1)
        name += alphabet[bits % (sizeof alphabet - 1)];
    return folder + name;
}

}

AtomicFile::~AtomicFile()
{
    abandon();
}

bool AtomicFile::open(const std::string& path)
{
    abandon();
    std::wstring target = wide(path);
    if (target.empty()) {
        errno = EINVAL;
        return false;
    }
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return false;
    }
    return open_replacement(path);
}

bool AtomicFile::open_replacement(const std::string& target)
{
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = temporary_beside(target, attempt);
        // x: made new, never an existing file opened.
        stream_ = _wfopen(wide(temporary).c_str(), L"wbx");
        if (stream_) {
            name_ = target;
            temporary_ = temporary;
            return true;
        }
        // Only a name already taken is worth another try.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool AtomicFile::commit()
{
    if (!stream_) {
        errno = EBADF;
        return false;
    }
    // fflush hands the buffer to the system and _commit sends it to the disk, so the order
    // matters.
    bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && _commit(_fileno(stream_)) == 0;
    int failure = written ? 0 : errno != 0 ? errno : EIO;
    // Closed before the move, since Windows will not rename a file this stream holds open. An
    // earlier failure keeps its errno.
    if (std::fclose(stream_) != 0 && failure == 0)
        failure = errno != 0 ? errno : EIO;
    stream_ = nullptr;
    if (failure == 0 &&
        !MoveFileExW(wide(temporary_).c_str(), wide(name_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failure = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    if (failure != 0) {
        _wremove(wide(temporary_).c_str());
        temporary_.clear();
        // Set after the removal, which may change errno itself.
        errno = failure;
        return false;
    }
    temporary_.clear();
    return true;
}

void AtomicFile::abandon()
{
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        _wremove(wide(temporary_).c_str());
        temporary_.clear();
    }
}

// No signals are held back on Windows; the class declaration is shared, so the body stays empty.
void AtomicFile::release_signals()
{
}
