// Text as the editor's screen shows it: wrapped to the window, names made
// safe to show and short enough for their place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text in lines of at most width characters, broken at blanks; a word
// longer than the width is cut. No line for an empty text or a width below 1.
std::vector<std::string> wrap_words(std::string_view text, int width);

// A file name as the screen may show it: every control character (a byte
// below 20, 7F, or the C1 range of UTF-8) becomes '?', so a name never moves
// the cursor or changes colours; so does a bidirectional control (U+202A to
// U+202E, U+2066 to U+2069) or U+FFFE, U+FFFF, so a name never reorders the line.
std::string shown_name(std::string_view name);

// The name cut to at most width characters by keeping its end after "...",
// where the file's own name is; a name that fits stays whole.
std::string fitted_name(std::string_view name, int width);
