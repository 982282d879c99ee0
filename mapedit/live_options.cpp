/*
 * Sorts the command line in one pass: a live-tuning option is stored with its value, and each
 * other argument moves down over the gap it leaves, so later parsing meets an ordinary argv.
 * Whether the options belong together is judged only after the pass, so their order does not
 * matter.
 */
#include "live_options.h"

#include <string_view>

#include "emulator_options.h"
#include "fatal_error.h"

namespace {

// Moves the caller's index onto the value, so the loop's own step then passes it. The value is
// taken as it stands, even when it looks like an option.
const char* value_of(int& i, int argc, char** argv)
{
    if (i + 1 >= argc)
        fatal_error(SuiteFailure::InvalidArgument, "Format is MAPEDIT [--emulator Port [--device ostrich|emu-ng] "
                                                   "[--bank N] [--fill-bank] [--image HexFile]] TextFile [ReferenceFile]");
    return argv[++i];
}

}

std::optional<LiveOptions> take_live_options(int& argc, char** argv)
{
    LiveOptions options;
    bool emulator = false;
    bool device_options = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--emulator") {
            options.port = value_of(i, argc, argv);
            emulator = true;
        } else if (option == "--device") {
            std::optional<DeviceKind> device = device_named(value_of(i, argc, argv));
            if (!device)
                fatal_error(SuiteFailure::InvalidArgument, "Device must be ostrich or emu-ng");
            options.emulator.device = *device;
            device_options = true;
        } else if (option == "--bank") {
            std::optional<unsigned> bank = bank_named(value_of(i, argc, argv));
            if (!bank)
                fatal_error(SuiteFailure::InvalidArgument, "Bank must be 0 to 7");
            options.emulator.bank = *bank;
            device_options = true;
        } else if (option == "--fill-bank") {
            options.emulator.fill_bank = true;
            device_options = true;
        } else if (option == "--image") {
            options.image = value_of(i, argc, argv);
            device_options = true;
        } else {
            // kept never runs ahead of i, so this overwrites only entries already read.
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // Keeps argv ending in a null pointer: "mapedit --emulator P map.txt" goes from argc 4 to 2,
    // and argv[2] becomes null.
    argv[argc] = nullptr;
    if (device_options && !emulator)
        fatal_error(SuiteFailure::InvalidArgument, "The device options need --emulator Port");
    if (!emulator)
        return std::nullopt;
    return options;
}
