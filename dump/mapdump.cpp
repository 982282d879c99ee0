// mapdump: the map text file of an EPROM image, the start of every tune.
#include <cerrno>
#include <cstdio>

#include "eprom_image.h"
#include "fatal_error.h"
#include "input_is_output.h"
#include "intel_hex.h"
#include "map_text_writer.h"
#include "output_option.h"
#include "program_about.h"
#include "program_start.h"
#include "text_input.h"
#include "whole_file.h"

// Reads an EPROM image from an Intel HEX file and prints its two tables as map text, to standard
// output or to the file given with -o. main() settles the options first, then opens the input,
// makes sure that the output is a different file, loads the image and only then writes.
static constexpr ProgramAbout ABOUT = {
    "mapdump", "mapdump HexFile > OutFile      (HexFile - reads standard input)\n"
               "mapdump -o OutFile HexFile     (writes OutFile whole; never one of the inputs)\n",
    "Prints the timing and fuel tables of the EPROM image in the Intel HEX file as a map\n"
    "text file, which mapmerge and mapedit read.\n",
    "", ""};

static TextInput hex_input;
static EpromImage image;

int main(int argc, char** argv)
{
    start_program(argc, argv);
    answer_help_or_version(argc, argv, ABOUT);
    // Comes before the count of arguments, which expects the option to be gone and just the
    // input's name to be left.
    const char* output = take_output_option(argc, argv);
    if (argc != 2)
        fatal_error(SuiteFailure::InvalidArgument,
                    output ? "Format is MAPDUMP -o OutFile HexFile" : "Format is MAPDUMP HexFile [> OutFile]");
    if (!open_text_input_or_stdin(hex_input, argv[1]))
        fatal_error(SuiteFailure::NoSuchFile, "Could not open input hex file");
    // Needs the input's descriptor, so it must run before the input is closed, and before anything
    // is written.
    if (output ? path_is_open_file(output, hex_input.fd) : input_is_output(hex_input.fd))
        fatal_error(SuiteFailure::InvalidArgument, "Input hex file is output file");
    load_intel_hex(hex_input, image);
    close_text_input(hex_input);

    if (output) {
        std::string text = map_text(image);
        if (!write_whole_file(output, text.data(), text.size()))
            fatal_host_error(errno, "Could not write output text file");
        return 0;
    }

    // Standard output is buffered, so a full disk may show only when it is flushed; without the
    // flush the program could end with status 0 after losing text.
    if (!write_map_text(image, stdout) || std::fflush(stdout) != 0)
        fatal_host_error(errno, "Could not write output text file");
    return 0;
}
