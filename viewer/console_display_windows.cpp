// Windows: no graph in the console yet. The terminal display says in one line
// how to write the graph to a file, and the viewer waits for Enter as usual.
#include "terminal_display.h"

#include <cstdio>

#include "graphics_surface.h"

namespace {

constexpr char HINT[] =
    "The graph is not drawn in a Windows console: MAPTOOLS_DISPLAY=svg:FILE (or pbm:FILE) writes it to a file\r\n";

class ConsoleHint final : public Display {
public:
    bool shows_mode(int) const override { return true; }
    void enter_mode(int mode) override
    {
        if (mode != MODE_TEXT && !said_) {
            said_ = true;
            std::fputs(HINT, stdout);
            std::fflush(stdout);
        }
    }
    void present(const GraphicsSurface&) override {}

private:
    bool said_ = false;
};

}

std::unique_ptr<Display> make_terminal_display(TerminalPicture)
{
    return std::make_unique<ConsoleHint>();
}
