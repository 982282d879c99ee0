#include "live_options.h"

#include <cstring>
#include <string_view>

#include "fatal_error.h"

namespace {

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
            std::string_view device = value_of(i, argc, argv);
            if (device != "ostrich" && device != "emu-ng")
                fatal_error(SuiteFailure::InvalidArgument, "Device must be ostrich or emu-ng");
            options.emulator.device = device == "ostrich" ? DeviceKind::Ostrich : DeviceKind::EmuNg;
            device_options = true;
        } else if (option == "--bank") {
            const char* bank = value_of(i, argc, argv);
            if (bank[0] < '0' || bank[0] > '7' || bank[1] != '\0')
                fatal_error(SuiteFailure::InvalidArgument, "Bank must be 0 to 7");
            options.emulator.bank = static_cast<unsigned>(bank[0] - '0');
            device_options = true;
        } else if (option == "--fill-bank") {
            options.emulator.fill_bank = true;
            device_options = true;
        } else if (option == "--image") {
            options.image = value_of(i, argc, argv);
            device_options = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    if (device_options && !emulator)
        fatal_error(SuiteFailure::InvalidArgument, "The device options need --emulator Port");
    if (!emulator)
        return std::nullopt;
    return options;
}
