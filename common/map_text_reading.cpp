// The reading loops with no one to tell of the rows.
#include "map_text_reading.h"

bool read_map_tables(TextInput& input, TablesRead read, TableFills& tables)
{
    map_reading::Unobserved none;
    return map_reading::read_tables(input, read, tables, none);
}

bool read_fuel_table(TextInput& input, FuelFill& fuel)
{
    TextLine line;
    MapValues values;
    while (!fuel.full()) {
        if (!read_text_line(input, line))
            return false;
        if (classify_map_line(line.view(), VIEWER_MAX_VALUES, values) == MapTable::Fuel)
            fuel.store(values);
    }
    return true;
}
