// The Intel HEX loader over any bytes; a fatal error ends just this input.
#include <cstdlib>

#include "eprom_image.h"
#include "fuzz_support.h"
#include "intel_hex.h"

static TextInput input;
static EpromImage image;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    catch_fatal_errors();
    image = EpromImage {};
    attach_bytes(input, data, size, INPUT_BLOCK_BYTES);
    try {
        load_intel_hex(input, image);
    } catch (const FatalErrorRaised& fatal) {
        if (fatal.code != 34)
            std::abort();
    }
    close_text_input(input);

    // Whatever was loaded writes out and loads back the same.
    char text[HEX_FILE_CHARS];
    std::size_t length = format_intel_hex(image, text);
    EpromImage again;
    attach_bytes(input, reinterpret_cast<const std::uint8_t*>(text), length, INPUT_BLOCK_BYTES);
    load_intel_hex(input, again);
    close_text_input(input);
    if (again.bytes != image.bytes)
        std::abort();
    return 0;
}
