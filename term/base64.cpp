// Three bytes make four characters of six bits each; '=' pads the last group.
#include "base64.h"

// Packs each group of up to three bytes into a 24-bit number and reads it out from the top six
// bits down; empty input gives an empty string.
std::string base64(std::string_view bytes)
{
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Without the unsigned char step a byte from 0x80 up could sign-extend over the rest of the
    // group.
    auto byte = [&](std::size_t i) { return unsigned(static_cast<unsigned char>(bytes[i])); };
    std::size_t size = bytes.size();
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        unsigned group = byte(i) << 16;
        if (i + 1 < size)
            group |= byte(i + 1) << 8;
        if (i + 2 < size)
            group |= byte(i + 2);
        out += ALPHABET[(group >> 18) & 63];
        out += ALPHABET[(group >> 12) & 63];
        // One byte left over, "M" (0x4D), gives "TQ==".
        out += i + 1 < size ? ALPHABET[(group >> 6) & 63] : '=';
        out += i + 2 < size ? ALPHABET[group & 63] : '=';
    }
    return out;
}
