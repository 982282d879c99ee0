// --help and --version, alike for every program.
#include "program_about.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fatal_error.h"
#include "suite_version.h"

namespace {

[[noreturn]] void finish()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fatal_host_error(errno, "Could not write output");
    std::exit(0);
}

}

const char* suite_version()
{
    return MAPTOOLS_VERSION;
}

void answer_help_or_version(int argc, char* const argv[], const ProgramAbout& about)
{
    if (argc != 2)
        return;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s (maptools) %s\n", about.name, MAPTOOLS_VERSION);
        finish();
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: %s%s\nOptions:\n%s", about.usage, about.job, about.options);
        std::printf("  --help     show this help and exit\n"
                    "  --version  show the version and exit\n");
        if (*about.environment != '\0')
            std::printf("\nEnvironment:\n%s", about.environment);
        std::printf("\nEvery message and exit status: man %s; the suite: man maptools.\n", about.name);
        finish();
    }
}
