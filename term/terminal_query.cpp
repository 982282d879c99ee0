// The answers arrive in pieces as the terminal sends them: each read takes
// what has come, and the deadline counts from the queries.
#include "terminal_query.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "terminal_signals.h"

namespace {

// Sends the queries with line editing and echo off, then gathers bytes until complete accepts
// them, time runs out, this limit is reached or a read fails. What came so far is returned in each
// case, after the modes are put back.
constexpr std::size_t MAX_ANSWER_BYTES = 4096;

}

std::string ask_terminal(Tty& tty, std::string_view queries, bool (*complete)(std::string_view received), int timeout_ms)
{
    std::string received;
    termios before {};
    if (!tty.save_modes() || tcgetattr(tty.fd(), &before) != 0)
        return received;
    bool ours_before = tty.modes_in_force();
    StopsHeld hold;
    termios raw = before;
    // Answers end in no newline, so canonical mode would hold them back.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    // With both at 0 a read returns at once; the waiting is left to wait_for_answer.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tty.set_modes(raw);
    tty.write(queries);
    std::int64_t deadline = now_ms() + timeout_ms;
    while (received.size() < MAX_ANSWER_BYTES && !complete(received)) {
        // Recomputed each round, so answers in pieces don't extend the timeout.
        std::int64_t left = deadline - now_ms();
        if (left <= 0 || !wait_for_answer(tty.fd(), int(left)))
            break;
        char bytes[256];
        ssize_t n = read(tty.fd(), bytes, std::min(sizeof bytes, MAX_ANSWER_BYTES - received.size()));
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
        if (n > 0)
            received.append(bytes, static_cast<std::size_t>(n));
    }
    if (ours_before)
        tty.set_modes(before);
    else
        tty.restore_modes();
    return received;
}
