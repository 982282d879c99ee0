// Asking the terminal: queries written, answers read back raw, with a short
// deadline since a terminal that does not know a query says nothing.
#pragma once

#include <string>
#include <string_view>

#include "tty.h"

// How long a terminal that knows the queries takes at most to answer, over a
// link of ordinary speed.
constexpr int ANSWER_TIMEOUT_MS = 400;

// Sends the queries with echo and line editing off and collects what comes
// back until complete(received) holds or timeout_ms have passed; the modes
// in force before are put back after. Ctrl-Z waits until the end; a resize is
// kept for the next wait. The caller has the terminal signals caught, with a
// restore that gives tty's modes back.
std::string ask_terminal(Tty& tty, std::string_view queries, bool (*complete)(std::string_view received),
                         int timeout_ms = ANSWER_TIMEOUT_MS);
