// Reading a definition file: TOML through toml++, every key and value checked,
// a refusal told as "FILE:LINE: what is wrong".
#pragma once

#include <string>
#include <string_view>

#include "fatal_error.h"
#include "map_definition.h"

// A definition that is refused ends the run with this status.
constexpr SuiteFailure DEFINITION_REFUSED = SuiteFailure::InvalidArgument;

// A failure not reported yet. Code 0 is no failure.
struct DefinitionFailure {
    int code = 0; // the exit status
    bool host_error = false; // code is the host's error number
    std::string message;

    bool failed() const { return code != 0; }
};

// Reads text, the contents of the file called path (its name in messages).
// On a failure definition is left as it was.
DefinitionFailure parse_definition(std::string_view text, std::string_view path, MapDefinition& definition);

// Reads the file at path and parses it.
DefinitionFailure read_definition_file(const char* path, MapDefinition& definition);

// Ends the run with the failure: its message on standard error, its code as status.
[[noreturn]] void end_with_definition_failure(const DefinitionFailure& failure);
