// The device options as mapemu and mapedit take them on the command line.
#pragma once

#include <optional>
#include <string_view>

#include "emulator.h"

// "ostrich" or "emu-ng"; nullopt for anything else.
std::optional<DeviceKind> device_named(std::string_view name);

// One digit 0 to 7; nullopt for anything else.
std::optional<unsigned> bank_named(std::string_view text);
