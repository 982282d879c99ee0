// The table-reading loops of the merge programs and of the viewers.
#include <cstdlib>

#include "fuzz_support.h"
#include "merge_tables.h"
#include "viewer_input.h"

static TextInput input;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t read_limit = data[0] == 0 ? INPUT_BLOCK_BYTES : data[0];
    for (const MergeProgram* program : {&MAPMERGE, &TIMMERGE}) {
        MergeTables tables;
        attach_bytes(input, data + 1, size - 1, read_limit);
        bool complete = read_merge_tables(input, *program, tables);
        if (complete != (tables.timing.full() && (!program->takes_fuel || tables.fuel.full())))
            std::abort();
        close_text_input(input);
    }
    FuelFill fuel;
    attach_bytes(input, data + 1, size - 1, read_limit);
    if (read_fuel_table(input, fuel) != fuel.full())
        std::abort();
    close_text_input(input);
    return 0;
}
