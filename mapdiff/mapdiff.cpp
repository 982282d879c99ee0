// mapdiff: what changed between two maps or two images, cell by cell.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "definition_choice.h"
#include "diff_report.h"
#include "failure.h"
#include "input_is_output.h"
#include "map_compare.h"
#include "map_source.h"
#include "program_about.h"
#include "program_start.h"

static constexpr ProgramAbout ABOUT = {
    "mapdiff", "mapdiff [-d Definition] FileA FileB      (either one - reads standard input)\n",
    "Tells what changed between two map text files or Intel HEX images (or one of each),\n"
    "cell by cell, and for two images every byte around the tables. Status 0: the same,\n"
    "1: they differ, 2 or more: a failure.\n",
    "  -d, --definition FILE  what the tables mean (TOML): breakpoints and values in units\n",
    "  MAPTOOLS_DEFINITION  the definition file when no -d is given\n"};

// main fills these in order: the definition, the two inputs, the sources read from them, then the
// comparison.
static TextInput input_a;
static TextInput input_b;
static MapSource source_a;
static MapSource source_b;
static MapComparison comparison;
static MapDefinition definition;

// Statuses 0 and 1 tell the result. side is " A", " B" or nothing.
[[noreturn]] static void fail(const Failure& failure, const char* side)
{
    end_run(off_result_statuses(failure), side);
}

// Returns only with the input open, as fail ends the run; main needs no check after it.
static void open_input(const char* path, const char* side, TextInput& input)
{
    if (!open_text_input_or_stdin(input, path))
        fail({SuiteFailure::NoSuchFile, "Could not open input file"}, side);
}

static void read_input(TextInput& input, const char* side, MapSource& source)
{
    // The result is kept while the input is closed, so it is closed whether or not the reading
    // failed.
    Failure failure = read_map_source(input, source);
    close_text_input(input);
    if (failure.failed())
        fail(failure, side);
}

int main(int argc, char** argv)
{
    start_program(argc, argv);
    answer_help_or_version(argc, argv, ABOUT);
    DefinitionOption option;
    // option.first is the index of the first file name. In "mapdiff -d x a b" argc is 5 and first
    // is 3, which leaves the 2 names required.
    if (!take_definition_option(argc, argv, option) || argc - option.first != 2)
        fatal_error(SuiteFailure::InvalidArgument, "Format is MAPDIFF FileA FileB");
    // A refused definition ends the run before any file is opened.
    load_program_definition(option.path, definition);
    // Standard input can be read through only once, so it can't serve as both files.
    if (std::strcmp(argv[option.first], "-") == 0 && std::strcmp(argv[option.first + 1], "-") == 0)
        fatal_error(SuiteFailure::InvalidArgument, "Only one of FileA and FileB can be - (standard input)");
    // The shell has emptied an input that is the output: refuse before reading.
    open_input(argv[option.first], " A", input_a);
    open_input(argv[option.first + 1], " B", input_b);
    if (input_is_output(input_a.fd))
        fatal_error(SuiteFailure::InvalidArgument, "Input file A is output file");
    if (input_is_output(input_b.fd))
        fatal_error(SuiteFailure::InvalidArgument, "Input file B is output file");
    read_input(input_a, " A", source_a);
    read_input(input_b, " B", source_b);

    compare_map_sources(source_a, source_b, comparison);
    // The flush brings out errors that buffering has held back, such as a full disk. It is skipped
    // after a failed write, so errno is not overwritten by it.
    if (!write_diff_report(source_a, source_b, comparison, definition, stdout) || std::fflush(stdout) != 0)
        fail(Failure::host(errno, "Could not write output"), "");
    // Status 1 is a result, not a failure, so it is given only after the whole report has gone
    // out.
    return comparison.differs() ? 1 : 0;
}
