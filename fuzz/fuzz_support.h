// What the fuzz targets share: input as a file descriptor, and fatal errors
// that end one input instead of the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text_input.h"

struct FatalErrorRaised {
    int code;
    const char* message; // kept by the report until the next one, so it outlives the throw
};

// Makes fatal_error throw FatalErrorRaised for the rest of the process.
void catch_fatal_errors();

// Attaches input to a memory file holding the bytes, read in blocks of
// read_limit bytes at most (at least 1). Closing the input frees the file.
void attach_bytes(TextInput& input, const std::uint8_t* data, std::size_t size, std::size_t read_limit);
