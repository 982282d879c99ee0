// POSIX hosts pass bytes through and arguments as the user typed them.
#include "program_start.h"

void start_program(int, char**&)
{
}
