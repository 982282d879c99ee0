// The merge programs' reading loop over the map text file.
#include "merge_tables.h"

namespace {

bool tables_complete(const MergeProgram& program, const MergeTables& tables)
{
    return tables.timing.full() && (!program.takes_fuel || tables.fuel.full());
}

}

bool read_merge_tables(TextInput& input, const MergeProgram& program, MergeTables& tables)
{
    TextLine line;
    MapValues values;
    while (!tables_complete(program, tables)) {
        if (!read_text_line(input, line))
            return false;
        RowKind kind = classify_map_line(line.view(), MAX_MAP_VALUES, values);
        if (kind == RowKind::Timing)
            tables.timing.store(values);
        else if (kind == RowKind::Fuel && program.takes_fuel)
            tables.fuel.store(values);
    }
    return true;
}
