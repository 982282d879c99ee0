// The merge programs' reading loop, with no one to tell of the rows.
#include "merge_tables.h"

bool read_merge_tables(TextInput& input, const MergeProgram& program, MergeTables& tables)
{
    merge_reading::Unobserved none;
    return merge_reading::read_tables(input, program, tables, none);
}
