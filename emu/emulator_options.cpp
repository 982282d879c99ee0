/*
 * Turns command-line words into option values by exact match, case included.
 */
#include "emulator_options.h"

std::optional<DeviceKind> device_named(std::string_view name)
{
    if (name == "ostrich")
        return DeviceKind::Ostrich;
    if (name == "emu-ng")
        return DeviceKind::EmuNg;
    return std::nullopt;
}

std::optional<unsigned> bank_named(std::string_view text)
{
    // The size is tested first, so empty text never reaches text[0].
    if (text.size() != 1 || text[0] < '0' || text[0] >= '0' + static_cast<int>(OSTRICH_BANKS))
        return std::nullopt;
    return static_cast<unsigned>(text[0] - '0');
}
