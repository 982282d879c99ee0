// mapdiff: what changed between two maps or two images, cell by cell.
#include <cerrno>
#include <cstdio>

#include "diff_report.h"
#include "fatal_error.h"
#include "map_compare.h"
#include "map_source.h"
#include "program_start.h"

static MapSource source_a;
static MapSource source_b;
static MapComparison comparison;

// Statuses 0 and 1 tell the result, so no failure may end with either.
[[noreturn]] static void host_failure(int error_number, const char* message)
{
    if (error_number < 2 || host_error_status(error_number) < 2)
        error_number = EIO;
    fatal_host_error(error_number, message);
}

static void load(const char* path, char side, MapSource& source)
{
    LoadFailure failure = load_map_source(path, source);
    if (!failure.failed())
        return;
    char message[128];
    std::snprintf(message, sizeof message, "%s %c", failure.message, side);
    if (failure.host_error)
        host_failure(failure.code, message);
    fatal_error(static_cast<SuiteFailure>(failure.code), message);
}

int main(int argc, char** argv)
{
    start_program(argc, argv);
    if (argc != 3)
        fatal_error(SuiteFailure::InvalidArgument, "Format is MAPDIFF FileA FileB");
    load(argv[1], 'A', source_a);
    load(argv[2], 'B', source_b);

    compare_map_sources(source_a, source_b, comparison);
    if (!write_diff_report(source_a, source_b, comparison, stdout) || std::fflush(stdout) != 0)
        host_failure(errno, "Could not write output");
    return comparison.differs() ? 1 : 0;
}
