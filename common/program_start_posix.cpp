// POSIX hosts pass bytes through and arguments as the user typed them.
#include "program_start.h"

#include <fcntl.h>
#include <unistd.h>

void start_program(int, char**&)
{
    // A closed standard input must not be taken over by a file we open:
    // a program that reads its input would read that file instead.
    if (fcntl(STDIN_FILENO, F_GETFD) < 0)
        open("/dev/null", O_RDONLY);
}
