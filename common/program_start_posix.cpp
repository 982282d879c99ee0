// POSIX hosts pass bytes through and arguments as the user typed them.
#include "program_start.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

void start_program(int, char**&)
{
    // A closed standard input must not be taken over by a file we open:
    // a program that reads its input would read that file instead.
    if (fcntl(STDIN_FILENO, F_GETFD) < 0)
        open("/dev/null", O_RDONLY);
    // A write over the file size limit fails with EFBIG, which each program
    // reports as the write failure it is, instead of dying without a word.
    std::signal(SIGXFSZ, SIG_IGN);
}
