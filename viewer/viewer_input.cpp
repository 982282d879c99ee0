// The viewers' reading loop and their wait for Enter.
#include "viewer_input.h"

bool read_fuel_table(TextInput& input, FuelFill& fuel)
{
    TextLine line;
    MapValues values;
    while (!fuel.full()) {
        if (!read_text_line(input, line))
            return false;
        if (classify_map_line(line.view(), VIEWER_MAX_VALUES, values) == RowKind::Fuel)
            fuel.store(values);
    }
    return true;
}

void wait_for_enter(TextInput& input)
{
    TextLine line;
    while (read_text_line(input, line)) {
        if (line.text[line.length - 1] == '\n')
            return;
    }
}
