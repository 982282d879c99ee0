// The viewers' reading loop and their wait for Enter.
#include "viewer_input.h"

#include <cerrno>
#include <unistd.h>

#include "terminal_signals.h"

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

bool ends_wait(std::string_view bytes)
{
    constexpr char ENDS[] = {'\n', CTRL_Z};
    return bytes.find_first_of(std::string_view(ENDS, sizeof ENDS)) != std::string_view::npos;
}

void wait_for_enter(int fd, std::string_view typed_ahead)
{
    if (ends_wait(typed_ahead))
        return;
    char bytes[256];
    for (;;) {
        wait_for_input(fd, -1);
        ssize_t n = read(fd, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0 || ends_wait({bytes, static_cast<std::size_t>(n)}))
            return;
    }
}
