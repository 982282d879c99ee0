// Which definition file a program reads: --definition FILE (or -d FILE)
// before the file arguments, else MAPTOOLS_DEFINITION, else none.
#pragma once

// The path from the option, else from the variable's value (unset or empty:
// none); nullptr when there is none.
const char* choose_definition_path(const char* option, const char* variable);

// The same with the variable read from the environment.
const char* definition_path(const char* option);

// What a program reads before anything else: the definition from
// definition_path(option), or none. A refused one ends the run.
struct MapDefinition;
void load_program_definition(const char* option, MapDefinition& definition);

// Takes "--definition FILE" or "-d FILE" from the front of the arguments:
// first is then the index of the first file argument and path the file.
// False when the option has no file after it.
struct DefinitionOption {
    int first = 1;
    const char* path = nullptr;
};
bool take_definition_option(int argc, char** argv, DefinitionOption& option);
