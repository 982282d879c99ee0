// The display on the controlling terminal: the alternate screen, with the
// picture in braille characters, sixel graphics or a terminal's image protocol.
#pragma once

#include <memory>

#include "display.h"
#include "picture_layout.h"

// Opens /dev/tty but writes nothing to it until the first graphics mode.
// Without a controlling terminal the display shows text mode only; where
// nothing can be drawn (Automatic on a dumb terminal, or no braille outside
// UTF-8 and no graphics) it shows text mode only and says so in one line.
std::unique_ptr<Display> make_terminal_display(TerminalPicture picture);
