// What a program says of itself: --help and --version.
#pragma once

struct ProgramAbout {
    const char* name;    // as typed: "mapmerge"
    const char* usage;   // the lines after "Usage: ", each ending in a line feed
    const char* job;     // one line: what the program does
    const char* options;     // lines of the options beside --help and --version, or ""
    const char* environment; // lines of the variables it reads, or ""
};

// When the only argument is exactly --help or --version, prints the help or
// the version on standard output and ends the run with status 0 (or the
// host's error number when standard output cannot be written). Any other
// arguments, a file named --help among them (./--help), are left to the program.
void answer_help_or_version(int argc, char* const argv[], const ProgramAbout& about);

// The suite's version, as CMake's project() states it.
const char* suite_version();
