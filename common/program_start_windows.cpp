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
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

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
