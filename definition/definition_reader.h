// Reading a definition file: TOML through toml++, every key and value checked,
// a refusal told as "FILE:LINE: what is wrong".
#pragma once

#include <string>
#include <string_view>

#include "failure.h"
#include "map_definition.h"

// A definition that is refused ends the run with this status.
constexpr SuiteFailure DEFINITION_REFUSED = SuiteFailure::InvalidArgument;

// Reads text, the contents of the file called path (its name in messages).
// On a failure definition is left as it was.
Failure parse_definition(std::string_view text, std::string_view path, MapDefinition& definition);

// Reads the file at path and parses it.
Failure read_definition_file(const char* path, MapDefinition& definition);
