// The framing of the two image protocols around a PNG in base64.
#include "image_protocols.h"

#include <cstdio>
#include <cstdlib>

#include "base64.h"
#include "escape_sequences.h"
#include "png_picture.h"
#include "picture_layout.h"

namespace {

// The kitty protocol takes at most this much payload in one escape sequence.
constexpr std::size_t KITTY_CHUNK = 4096;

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
    std::string out = written ? base64({data, size}) : std::string();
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
