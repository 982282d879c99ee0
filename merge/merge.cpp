// mapmerge and timmerge: write the map tables into an EPROM image, mirror its
// top quarter and print the whole image as Intel HEX on standard output.
#include <cerrno>
#include <cstdio>
#include <string>

#include "eprom_image.h"
#include "fatal_error.h"
#include "file_look.h"
#include "input_is_output.h"
#include "intel_hex.h"
#include "program_start.h"
#include "merge_program.h"
#include "output_option.h"
#include "text_input.h"
#include "whole_file.h"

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
    const char* output = take_output_option(argc, argv);
    if (argc != 3)
        fatal_error(SuiteFailure::InvalidArgument, output ? PROGRAM.output_usage_message : PROGRAM.usage_message);
    if (!open_text_input(hex_input, argv[1]))
        fatal_error(SuiteFailure::NoSuchFile, "Could not open input hex file");
    if (!open_text_input(text_input, argv[2]))
        fatal_error(SuiteFailure::NoSuchFile, "Could not open input text file");
    // With -o nothing has been written yet: the output may name an input in any way.
    auto is_output = [&](int fd) { return output ? path_is_open_file(output, fd) : input_is_output(fd); };
    if (is_output(hex_input.fd))
        fatal_error(SuiteFailure::InvalidArgument, "Input hex file is output file");
    if (is_output(text_input.fd))
        fatal_error(SuiteFailure::InvalidArgument, "Input text file is output file");

    load_intel_hex(hex_input, image);
    close_text_input(hex_input);

    if (!read_map_tables(text_input, PROGRAM.tables, tables)) {
        if (text_input.read_error != 0)
            fatal_host_error(text_input.read_error, "Could not read input text file");
        // A file that is no text at all is said to be so.
        std::string reason = look_reason(look_of_file(argv[2]), "a map text file");
        if (!reason.empty())
            fatal_report(static_cast<int>(SuiteFailure::Incomplete), PROGRAM.missing_rows_message, reason.c_str(), "");
        fatal_error(SuiteFailure::Incomplete, PROGRAM.missing_rows_message);
    }
    close_text_input(text_input);

    place_timing_table(image, tables.timing.table);
    if (PROGRAM.tables == TablesRead::TimingAndFuel)
        place_fuel_table(image, tables.fuel.table);
    mirror_top_quarter(image);

    if (output) {
        static char text[HEX_FILE_CHARS];
        std::size_t length = format_intel_hex(image, text);
        if (!write_whole_file(output, text, length))
            fatal_host_error(errno, "Could not write output hex file");
        return 0;
    }
    // A truncated image must not pass for a good one.
    if (!write_intel_hex(image, stdout) || std::fflush(stdout) != 0)
        fatal_host_error(errno, "Could not write output hex file");
    return 0;
}
