// Windows: the console, a pipe or NUL read until Enter, Ctrl-Z or the end.
#include "viewer_input.h"

#include "raw_file.h"

void wait_for_enter(int fd, std::string_view typed_ahead)
{
    if (ends_wait(typed_ahead))
        return;
    char bytes[256];
    for (;;) {
        long n = read_raw_file(fd, bytes, sizeof bytes);
        if (n <= 0 || ends_wait({bytes, static_cast<std::size_t>(n)}))
            return;
    }
}
