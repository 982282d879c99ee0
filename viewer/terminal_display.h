// The display on the controlling terminal: the alternate screen, with the
// picture in braille characters, sixel graphics or a terminal's image protocol.
#pragma once

#include <memory>

#include "display.h"

enum class TerminalPicture {
    Automatic, // the best the terminal says or is known to draw, else braille
    Braille,
    Sixel,
    Kitty,     // the kitty graphics protocol, carrying a PNG
    Iterm2,    // iTerm2's inline images, carrying a PNG
};

// Opens /dev/tty but writes nothing to it until the first graphics mode.
// Without a controlling terminal the display shows text mode only.
std::unique_ptr<Display> make_terminal_display(TerminalPicture picture);
