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
