// Base64 and the framing of the two image protocols.
#include "image_protocols.h"

#include <cstdio>
#include <cstdlib>

#include "escape_sequences.h"
#include "png_picture.h"
#include "picture_layout.h"

namespace {

// The kitty protocol takes at most this much payload in one escape sequence.
constexpr std::size_t KITTY_CHUNK = 4096;

std::string base64(const unsigned char* data, std::size_t size)
{
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        unsigned group = unsigned(data[i]) << 16;
        if (i + 1 < size)
            group |= unsigned(data[i + 1]) << 8;
        if (i + 2 < size)
            group |= data[i + 2];
        out += ALPHABET[(group >> 18) & 63];
        out += ALPHABET[(group >> 12) & 63];
        out += i + 1 < size ? ALPHABET[(group >> 6) & 63] : '=';
        out += i + 2 < size ? ALPHABET[group & 63] : '=';
    }
    return out;
}

}

std::string base64_png(const GraphicsSurface& surface)
{
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    if (!memory)
        return {};
    bool written = write_png_picture_in_margin(memory, surface, MARGIN_X, MARGIN_Y);
    std::fclose(memory);
    std::string out = written ? base64(reinterpret_cast<unsigned char*>(data), size) : std::string();
    std::free(data);
    return out;
}

std::string kitty_image(std::string_view base64, int columns, int rows)
{
    // Transmit and show in one, in chunks; m=1 on every chunk but the last.
    std::string out;
    for (std::size_t at = 0; at < base64.size(); at += KITTY_CHUNK) {
        bool more = at + KITTY_CHUNK < base64.size();
        out += "\x1b_G";
        if (at == 0)
            out += "f=100,a=T,q=2,c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",";
        out += more ? "m=1;" : "m=0;";
        out += base64.substr(at, KITTY_CHUNK);
        out += STRING_TERMINATOR;
    }
    return out;
}

std::string iterm2_image(std::string_view base64, int columns, int rows)
{
    return "\x1b]1337;File=inline=1;width=" + std::to_string(columns) + ";height=" + std::to_string(rows) +
           ";preserveAspectRatio=0:" + std::string(base64) + "\a";
}
