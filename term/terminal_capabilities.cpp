// The answers are escape sequences; a key pressed meanwhile arrives between
// them as plain bytes (or as a sequence no terminal answers with).
#include "terminal_capabilities.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char ESC = 0x1b;
constexpr std::int64_t NUMBER_CEILING = 1'000'000'000;

// The numbers of a parameter string such as "62;4;6", empty ones as 0; no
// number grows past the ceiling.
std::vector<std::int64_t> parameters(std::string_view text)
{
    std::vector<std::int64_t> out(1, 0);
    for (char c : text) {
        if (c == ';')
            out.push_back(0);
        else if (c >= '0' && c <= '9')
            out.back() = std::min(out.back() * 10 + (c - '0'), NUMBER_CEILING);
    }
    return out;
}

void read_private_csi(std::string_view params, char final, TerminalAnswers& answers)
{
    std::vector<std::int64_t> numbers = parameters(params);
    if (final == 'c') {
        answers.attributes = true;
        for (std::size_t i = 1; i < numbers.size(); ++i)
            answers.sixel = answers.sixel || numbers[i] == 4;
    } else if (final == 'S' && numbers.size() == 4 && numbers[0] == 2 && numbers[1] == 0 && numbers[2] > 0 &&
               numbers[3] > 0) {
        answers.sixel_limit = {numbers[2], numbers[3]};
    }
}

// A control sequence from at (the ESC), up to and including its final byte.
// Returns the index after it. When the input ends or a byte that cannot be
// in a sequence comes first, the sequence is cut short before that byte.
std::size_t read_csi(std::string_view in, std::size_t at, TerminalAnswers& answers)
{
    std::size_t i = at + 2;
    bool answer = i < in.size() && in[i] == '?';
    while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x3f)
        ++i;
    if (i >= in.size() || in[i] < 0x40 || in[i] > 0x7e) {
        if (!answer)
            answers.type_ahead.append(in.substr(at, i - at));
        return i;
    }
    if (answer)
        read_private_csi(in.substr(at + 3, i - at - 3), in[i], answers);
    else
        answers.type_ahead.append(in.substr(at, i + 1 - at));
    return i + 1;
}

// A string (APC, DCS, OSC) up to its terminator: ST, or BEL for OSC. Every
// one is an answer. A lone ESC inside ends it, unterminated, before the ESC.
std::size_t read_string(std::string_view in, std::size_t at, TerminalAnswers& answers)
{
    std::size_t i = at + 2;
    while (i < in.size()) {
        if (in[i] == '\a' && in[at + 1] == ']')
            return i + 1;
        if (in[i] == ESC) {
            if (i + 1 < in.size() && in[i + 1] == '\\') {
                std::string_view body = in.substr(at + 2, i - at - 2);
                if (in[at + 1] == '_' && body.starts_with("Gi=31;OK"))
                    answers.kitty = true;
                return i + 2;
            }
            return i;
        }
        ++i;
    }
    return i;
}

}

TerminalAnswers read_terminal_answers(std::string_view in)
{
    TerminalAnswers answers;
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] != ESC || i + 1 >= in.size()) {
            // A lone ESC at the end is the Escape key.
            answers.type_ahead += in[i++];
            continue;
        }
        char kind = in[i + 1];
        if (kind == '[')
            i = read_csi(in, i, answers);
        else if (kind == '_' || kind == 'P' || kind == ']')
            i = read_string(in, i, answers);
        else
            answers.type_ahead += in[i++];
    }
    return answers;
}

bool answers_complete(std::string_view received)
{
    return read_terminal_answers(received).attributes;
}

bool term_draws(const char* term)
{
    if (!term || !*term || std::strcmp(term, "dumb") == 0)
        return false;
    return !linux_console(term);
}

bool linux_console(const char* term)
{
    return term && (std::strcmp(term, "linux") == 0 || std::strncmp(term, "linux-", 6) == 0);
}

bool shows_braille(const char* term, bool utf8)
{
    return utf8 && !linux_console(term);
}

TerminalPicture choose_picture(const TerminalAnswers& answers, bool iterm2_known, bool utf8)
{
    if (answers.kitty)
        return TerminalPicture::Kitty;
    if (iterm2_known)
        return TerminalPicture::Iterm2;
    // Too small a graphic for the frame and a curve is no picture.
    if (answers.sixel && answers.sixel_limit.width >= 64 && answers.sixel_limit.height >= 48)
        return TerminalPicture::Sixel;
    return utf8 ? TerminalPicture::Braille : TerminalPicture::None;
}
