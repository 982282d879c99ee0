// What a file that holds none of the rows or records asked for looks like,
// from its first line with anything in it, so a refusal can say what to do.
#pragma once

#include <string_view>

enum class FileLook {
    Text,   // plain text: the wrong file, or records of another kind
    Utf16,  // text saved as UTF-16, as Windows PowerShell 5.1's > writes it
    Binary, // raw bytes, such as an EPROM image read out as a .bin
};

FileLook look_of_first_line(std::string_view line);

// Whether a line holds nothing but white space.
bool blank_line(std::string_view line);
