// POSIX: the wait lets the terminal's signal events (a resize, a continue) run.
#include "viewer_input.h"

#include <cerrno>
#include <unistd.h>

#include "terminal_signals.h"

void wait_for_enter(int fd, std::string_view typed_ahead)
{
    if (ends_wait(typed_ahead))
        return;
    char bytes[256];
    for (;;) {
        wait_for_input(fd, -1);
        ssize_t n = read(fd, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0 || ends_wait({bytes, static_cast<std::size_t>(n)}))
            return;
    }
}
