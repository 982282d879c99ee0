// mapmerge and timmerge: write the map tables into an EPROM image, mirror its
// top quarter and print the whole image as Intel HEX on standard output.
#include <cerrno>
#include <cstdio>

#include "eprom_image.h"
#include "fatal_error.h"
#include "input_is_output.h"
#include "intel_hex.h"
#include "program_start.h"
#include "merge_program.h"
#include "text_input.h"

#if defined(MERGE_PROGRAM_MAPMERGE)
constexpr const MergeProgram& PROGRAM = MAPMERGE;
#elif defined(MERGE_PROGRAM_TIMMERGE)
constexpr const MergeProgram& PROGRAM = TIMMERGE;
#else
#error "define MERGE_PROGRAM_MAPMERGE or MERGE_PROGRAM_TIMMERGE"
#endif

static TextInput hex_input;
static TextInput text_input;
static EpromImage image;
static TableFills tables;

int main(int argc, char** argv)
{
    start_program(argc, argv);
    answer_help_or_version(argc, argv, PROGRAM.about);
    if (argc != 3)
        fatal_error(SuiteFailure::InvalidArgument, PROGRAM.usage_message);
    if (!open_text_input(hex_input, argv[1]))
        fatal_error(SuiteFailure::NoSuchFile, "Could not open input hex file");
    if (!open_text_input(text_input, argv[2]))
        fatal_error(SuiteFailure::NoSuchFile, "Could not open input text file");
    if (input_is_output(hex_input.fd))
        fatal_error(SuiteFailure::InvalidArgument, "Input hex file is output file");
    if (input_is_output(text_input.fd))
        fatal_error(SuiteFailure::InvalidArgument, "Input text file is output file");

    load_intel_hex(hex_input, image);
    close_text_input(hex_input);

    if (!read_map_tables(text_input, PROGRAM.tables, tables)) {
        if (text_input.read_error != 0)
            fatal_host_error(text_input.read_error, "Could not read input text file");
        fatal_error(SuiteFailure::Incomplete, PROGRAM.missing_rows_message);
    }
    close_text_input(text_input);

    place_timing_table(image, tables.timing.table);
    if (PROGRAM.tables == TablesRead::TimingAndFuel)
        place_fuel_table(image, tables.fuel.table);
    mirror_top_quarter(image);

    // A truncated image must not pass for a good one.
    if (!write_intel_hex(image, stdout) || std::fflush(stdout) != 0)
        fatal_host_error(errno, "Could not write output hex file");
    return 0;
}
