// What a terminal can draw: the queries, reading their answers out of what
// came back, and the choice of picture. Pure functions of text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "picture_layout.h"

// The kitty query, the largest sixel graphic (XTSMGRAPHICS), then the primary
// device attributes, which every terminal answers, and answers last.
constexpr char TERMINAL_QUERIES[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
                                    "\x1b[?2;1;0S"
                                    "\x1b[c";

struct TerminalAnswers {
    bool attributes = false; // the device attributes came
    bool sixel = false;      // they list 4
    bool kitty = false;      // the kitty query was answered OK
    SixelLimit sixel_limit = DEFAULT_SIXEL_LIMIT;
    std::string type_ahead;  // every byte that is part of no answer, in order
};

// Whether the device attributes have come, so no more answers are due.
bool answers_complete(std::string_view received);

// Sorts what the terminal sent after the queries into answers and the keys
// typed meanwhile. An answer cut short at the end is dropped.
TerminalAnswers read_terminal_answers(std::string_view received);

// Whether TERM names a terminal that takes escape sequences at all: unset,
// empty, dumb and the Linux console (no braille glyphs) do not.
bool term_draws(const char* term);

// Whether TERM names the Linux console, which has no braille glyphs whatever the locale.
bool linux_console(const char* term);

// Whether braille characters show: in a UTF-8 codeset, not on the Linux console.
bool shows_braille(const char* term, bool utf8);

// The best picture: kitty, iTerm2 (known from the environment only), sixel,
// braille where the codeset is UTF-8, else None.
TerminalPicture choose_picture(const TerminalAnswers& answers, bool iterm2_known, bool utf8);
