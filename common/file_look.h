// What a file that holds none of the rows or records asked for looks like,
// from its first line with anything in it, so a refusal can say what to do.
#pragma once

#include <string>
#include <string_view>

enum class FileLook {
    Text,   // plain text: the wrong file, or records of another kind
    Utf16,  // text saved as UTF-16, as Windows PowerShell 5.1's > writes it
    Binary, // raw bytes, such as an EPROM image read out as a .bin
};

FileLook look_of_first_line(std::string_view line);

// The look of the file at path by its first line with something in it;
// Text when it cannot be read again (a pipe, once read, is gone).
FileLook look_of_file(const char* path);

// What to say after ": " of a file of this look where one of what was
// expected ("a map text file") was wanted; empty for plain text.
std::string look_reason(FileLook look, const char* expected);

// Whether a line holds nothing but white space.
bool blank_line(std::string_view line);
