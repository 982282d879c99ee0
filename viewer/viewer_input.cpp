// The viewers' wait for Enter: what ends it, alike on every host.
#include "viewer_input.h"

#include "text_input.h"

bool ends_wait(std::string_view bytes)
{
    constexpr char ENDS[] = {'\n', CTRL_Z};
    return bytes.find_first_of(std::string_view(ENDS, sizeof ENDS)) != std::string_view::npos;
}
