// mapedit's options for live tuning: --emulator PORT with the device's own
// options and --image BASE.hex, taken out of the command line so the rest of
// it reads as without them.
#pragma once

#include <optional>
#include <string>

#include "emulator.h"

struct LiveOptions {
    std::string port;
    EmulatorOptions emulator;
    std::string image; // --image BASE.hex, or empty
};

// Removes the options from argv (argc shrinks) and returns them; nullopt
// without --emulator. Ends the run with code 22 on an option without its
// value, a device other than ostrich or emu-ng, a bank outside 0 to 7, or
// a device option without --emulator.
std::optional<LiveOptions> take_live_options(int& argc, char** argv);
