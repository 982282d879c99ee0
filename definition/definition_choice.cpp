// The option before the variable, so a command line always says the last word.
#include "definition_choice.h"

#include <cstdlib>
#include <cstring>

#include "definition_reader.h"

// A definition path given as an option wins over the environment variable, and with neither no
// file is read. A program calls take_definition_option first and passes the path it finds to
// load_program_definition.
const char* choose_definition_path(const char* option, const char* variable)
{
    if (option)
        return option;
    if (variable && *variable)
        return variable;
    return nullptr;
}

const char* definition_path(const char* option)
{
    return choose_definition_path(option, std::getenv("MAPTOOLS_DEFINITION"));
}

void load_program_definition(const char* option, MapDefinition& definition)
{
    const char* path = definition_path(option);
    // With no path the definition stays as the caller passed it.
    if (!path)
        return;
    Failure failure = read_definition_file(path, definition);
    if (failure.failed())
        end_run(failure);
}

bool take_definition_option(int argc, char** argv, DefinitionOption& option)
{
    option = {};
    // Only the first argument is looked at; without the option, first stays 1.
    if (argc < 2 || (std::strcmp(argv[1], "--definition") != 0 && std::strcmp(argv[1], "-d") != 0))
        return true;
    if (argc < 3)
        return false;
    option.path = argv[2];
    // In "prog -d FILE a b" the file arguments begin with a, at index 3.
    option.first = 3;
    return true;
}
