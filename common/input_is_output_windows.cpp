// Windows: the C runtime gives every file the inode number 0, so a file is
// known by its volume's serial number and its index on that volume.
#include "input_is_output.h"

#include <cstdint>
#include <io.h>
#include <windows.h>

namespace {

// False for anything but a file on a disk: a console, a pipe, NUL.
bool disk_file(int fd, BY_HANDLE_FILE_INFORMATION& info)
{
    std::intptr_t os_handle = _get_osfhandle(fd);
    if (os_handle == -1)
        return false;
    HANDLE handle = reinterpret_cast<HANDLE>(os_handle);
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info);
}

}

bool input_is_output(int fd)
{
    // With standard output closed the input took its number: there is no output.
    if (fd == 1)
        return false;
    BY_HANDLE_FILE_INFORMATION input;
    BY_HANDLE_FILE_INFORMATION output;
    if (!disk_file(fd, input) || !disk_file(1, output))
        return false;
    return (output.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           input.dwVolumeSerialNumber == output.dwVolumeSerialNumber &&
           input.nFileIndexHigh == output.nFileIndexHigh && input.nFileIndexLow == output.nFileIndexLow;
}

bool path_is_open_file(const char* path, int fd)
{
    BY_HANDLE_FILE_INFORMATION open_file;
    if (!disk_file(fd, open_file))
        return false;
    HANDLE handle = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION named;
    bool known = GetFileInformationByHandle(handle, &named) != 0;
    CloseHandle(handle);
    return known && (named.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           named.dwVolumeSerialNumber == open_file.dwVolumeSerialNumber &&
           named.nFileIndexHigh == open_file.nFileIndexHigh && named.nFileIndexLow == open_file.nFileIndexLow;
}
