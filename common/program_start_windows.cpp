// Windows: the C runtime opens the standard streams in text mode, which would
// write every CR LF of ours as CR CR LF, and hands main the arguments in the
// active code page, which cannot spell every file name: take the wide ones.
#include "program_start.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

namespace {

// Only streams the program was given: the runtime may treat a call on a
// missing one as a fault rather than a failure.
void binary_mode(FILE* stream, DWORD std_handle)
{
    HANDLE handle = GetStdHandle(std_handle);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        _setmode(_fileno(stream), _O_BINARY);
}

char* utf8_copy(const wchar_t* wide)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(size > 0 ? size : 1)));
    if (!text)
        return nullptr;
    if (size <= 0 || WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, size, nullptr, nullptr) != size)
        text[0] = '\0';
    return text;
}

}

void start_program(int argc, char**& argv)
{
    binary_mode(stdin, STD_INPUT_HANDLE);
    binary_mode(stdout, STD_OUTPUT_HANDLE);
    binary_mode(stderr, STD_ERROR_HANDLE);

    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Both parse the same command line; keep the runtime's arguments if they disagree.
    if (!wide || count != argc)
        return;
    char** utf8 = static_cast<char**>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(char*)));
    if (!utf8)
        return;
    for (int i = 0; i < count; ++i) {
        if (!(utf8[i] = utf8_copy(wide[i])))
            return;
    }
    LocalFree(wide);
    argv = utf8;
}
