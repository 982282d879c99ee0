// The line reader and the value scanner over any bytes, in any block split.
// Reading a byte at a time takes the general path for every line; the lines
// must come out the same whatever the blocks.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "hex_scan.h"
#include "map_tables.h"

static TextInput input;
static TextLine line;

static void check_scan(std::string_view text)
{
    for (int max_count : {10, 16}) {
        MapValues values;
        int count = scan_map_values(text, std::span(values).first(static_cast<std::size_t>(max_count)));
        if (count < -1 || count > max_count)
            std::abort();
        for (int i = 0; i < count; ++i)
            if (values[static_cast<std::size_t>(i)] < -15 || values[static_cast<std::size_t>(i)] > 255)
                std::abort();
    }
}

// Every line read with that block size, each ended by a NUL-free marker of its length.
static std::string read_all(const std::uint8_t* data, std::size_t size, std::size_t read_limit)
{
    std::string lines;
    attach_bytes(input, data, size, read_limit);
    while (read_text_line(input, line)) {
        if (line.length == 0 || line.length > MAX_LINE_CHARS)
            std::abort();
        check_scan(line.view());
        lines += std::to_string(line.length);
        lines += ':';
        lines += line.view();
    }
    if (input.read_error != 0)
        std::abort();
    close_text_input(input);
    return lines;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the block size, so CR LF pairs fall across block ends.
    std::size_t read_limit = data[0] == 0 ? INPUT_BLOCK_BYTES : data[0];
    std::string lines = read_all(data + 1, size - 1, read_limit);
    if (lines != read_all(data + 1, size - 1, 1))
        std::abort();
    return 0;
}
