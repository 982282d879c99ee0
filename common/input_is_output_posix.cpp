// POSIX hosts: a file is its device and inode number.
#include "input_is_output.h"

#include <sys/stat.h>
#include <unistd.h>

bool input_is_output(int fd)
{
    // With standard output closed the input took its number: there is no output.
    if (fd == STDOUT_FILENO)
        return false;
    struct stat input;
    struct stat output;
    if (fstat(fd, &input) != 0 || fstat(STDOUT_FILENO, &output) != 0)
        return false;
    return S_ISREG(output.st_mode) && input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

bool path_is_open_file(const char* path, int fd)
{
    struct stat named;
    struct stat open_file;
    if (stat(path, &named) != 0 || fstat(fd, &open_file) != 0)
        return false;
    return S_ISREG(named.st_mode) && named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino;
}
