// -o FILE.
#include "output_option.h"

#include <cstring>

const char* take_output_option(int& argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "-o") != 0)
        return nullptr;
    const char* output = argv[2];
    for (int i = 3; i <= argc; ++i)
        argv[i - 2] = argv[i]; // argv[argc] is the null pointer, moved too
    argc -= 2;
    return output;
}
