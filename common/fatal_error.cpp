// fatal_error and the fixed code-to-text table.
#include "fatal_error.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace {

struct CodeText {
    int code;
    const char* text;
};

// Fixed whatever the host's own texts are, so every host prints the same lines.
constexpr std::array<CodeText, 4> CODE_TEXTS = {{
    {2, "No such file or directory"},
    {22, "Invalid argument"},
    {23, ""},
    {34, "Result too large"},
}};

FatalErrorHook fatal_error_hook = nullptr;

std::size_t append(char* buffer, std::size_t size, std::size_t used, std::string_view text)
{
    std::size_t n = std::min(text.size(), size - used);
    std::memcpy(buffer + used, text.data(), n);
    return used + n;
}

}

const char* system_text(int code)
{
    for (const CodeText& entry : CODE_TEXTS) {
        if (entry.code == code)
            return entry.text;
    }
    return std::strerror(code);
}

void set_fatal_error_hook(FatalErrorHook hook)
{
    fatal_error_hook = hook;
}

void fatal_error(int code, const char* message)
{
    if (fatal_error_hook)
        fatal_error_hook(code, message);

    std::array<char, 512> line;
    std::size_t used = append(line.data(), line.size() - 2, 0, message);
    used = append(line.data(), line.size() - 2, used, ": ");
    used = append(line.data(), line.size() - 2, used, system_text(code));
    used = append(line.data(), line.size(), used, "\r\n");

    errno = code;
    ssize_t ignored = write(STDERR_FILENO, line.data(), used);
    (void)ignored;
    std::exit(code);
}

void fatal_error_if(const LoadFailure& failure)
{
    if (failure.failed())
        fatal_error(failure.code, failure.message);
}
