// mapdump: the map text file of an EPROM image, the start of every tune.
#include <cerrno>
#include <cstdio>

#include "eprom_image.h"
#include "fatal_error.h"
#include "input_is_output.h"
#include "intel_hex.h"
#include "map_text_writer.h"
#include "program_start.h"
#include "text_input.h"

static TextInput hex_input;
static EpromImage image;

int main(int argc, char** argv)
{
    start_program(argc, argv);
    if (argc != 2)
        fatal_error(SuiteFailure::InvalidArgument, "Format is MAPDUMP HexFile [> OutFile]");
    if (!open_text_input(hex_input, argv[1]))
        fatal_error(SuiteFailure::NoSuchFile, "Could not open input hex file");
    if (input_is_output(hex_input.fd))
        fatal_error(SuiteFailure::InvalidArgument, "Input hex file is output file");
    load_intel_hex(hex_input, image);
    close_text_input(hex_input);

    if (!write_map_text(image, stdout) || std::fflush(stdout) != 0)
        fatal_host_error(errno, "Could not write output text file");
    return 0;
}
