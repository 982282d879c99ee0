// The viewers' wait for Enter.
#pragma once

#include <string_view>

// Whether bytes hold what ends the wait under the text rules: a line feed (CR
// LF reads as one), or the Ctrl-Z that ends the input.
bool ends_wait(std::string_view bytes);

// Waits until a line feed has been read from fd, taking typed_ahead first;
// the end of the input or a read failure ends the wait too. Meanwhile the
// terminal's signal events (a resize, a continue) run as they come.
void wait_for_enter(int fd, std::string_view typed_ahead);
