// The line reader and the value scanner over any bytes, in any block split.
#include <cstdlib>

#include "fuzz_support.h"
#include "hex_scan.h"
#include "map_tables.h"

static TextInput input;
static TextLine line;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the block size, so CR LF pairs fall across block ends.
    std::size_t read_limit = data[0] == 0 ? INPUT_BLOCK_BYTES : data[0];
    attach_bytes(input, data + 1, size - 1, read_limit);
    std::size_t delivered = 0;
    while (read_text_line(input, line)) {
        if (line.length == 0 || line.length > MAX_LINE_CHARS)
            std::abort();
        delivered += line.length;
        for (int max_count : {10, 16}) {
            MapValues values;
            int count = scan_map_values(line.view(), max_count, values.data());
            if (count < -1 || count > max_count)
                std::abort();
            for (int i = 0; i < count; ++i)
                if (values[static_cast<std::size_t>(i)] < -15 || values[static_cast<std::size_t>(i)] > 255)
                    std::abort();
        }
    }
    // CR LF pairs shrink the text, nothing grows it.
    if (delivered > size - 1 || input.read_error != 0)
        std::abort();
    close_text_input(input);
    return 0;
}
