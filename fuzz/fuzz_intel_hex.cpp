// The Intel HEX loader over any bytes; a fatal error ends just this input.
// The loader's fast path must agree with the general rules on every line.
#include <cstdlib>
#include <cstring>

#include "eprom_image.h"
#include "fuzz_support.h"
#include "intel_hex.h"

static TextInput input;
static EpromImage image;
static EpromImage by_rules;

// Loads with the general rules alone; the message of the fatal error, or null.
static const char* load_by_rules(const std::uint8_t* data, std::size_t size)
{
    TextLine line;
    attach_bytes(input, data, size, INPUT_BLOCK_BYTES);
    const char* message = nullptr;
    try {
        while (read_text_line(input, line))
            load_hex_record_by_rules(line.view(), by_rules);
    } catch (const FatalErrorRaised& fatal) {
        message = fatal.message;
    }
    close_text_input(input);
    return message;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    catch_fatal_errors();
    image = EpromImage {};
    by_rules = EpromImage {};
    attach_bytes(input, data, size, INPUT_BLOCK_BYTES);
    const char* message = nullptr;
    bool no_records = false;
    try {
        load_intel_hex(input, image);
    } catch (const FatalErrorRaised& fatal) {
        // 34: a record the rules refuse; 22: something in the input, but not one record.
        if (fatal.code != 34 && fatal.code != 22)
            std::abort();
        message = fatal.message;
        no_records = fatal.code == 22;
    }
    close_text_input(input);
    const char* rules_message = load_by_rules(data, size);
    if (no_records) {
        // No line was a record, so the rules refused none and stored nothing.
        if (rules_message || by_rules.bytes != EpromImage {}.bytes || image.bytes != EpromImage {}.bytes)
            std::abort();
        return 0;
    }
    bool same_end = message == rules_message || (message && rules_message && std::strcmp(message, rules_message) == 0);
    if (!same_end || by_rules.bytes != image.bytes)
        std::abort();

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
