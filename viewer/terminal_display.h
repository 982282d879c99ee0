// The display on the controlling terminal: the alternate screen, with the
// picture in braille characters or sixel graphics.
#pragma once

#include <memory>

#include "display.h"

enum class TerminalPicture {
    Automatic, // sixel where the terminal says it has it, else braille
    Braille,
    Sixel,
};

// Opens /dev/tty but writes nothing to it until the first graphics mode.
// Without a controlling terminal the display shows text mode only.
std::unique_ptr<Display> make_terminal_display(TerminalPicture picture);
