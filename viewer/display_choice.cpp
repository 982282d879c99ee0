// Reading MAPTOOLS_DISPLAY.
#include "display_choice.h"

#include <string>
#include <string_view>

#include "graphics_surface.h"
#include "image_display.h"
#include "input_is_output.h"
#include "terminal_display.h"

namespace {

// Shows nothing but text: the surface then stays in text mode and draws nothing.
class NoDisplay final : public Display {
public:
    bool shows_mode(int mode) const override { return mode == MODE_TEXT; }
    void enter_mode(int) override {}
    void present(const GraphicsSurface&) override {}
};

// An empty path counts as no match, so "pbm:" alone ends as an unknown setting. On false, path is
// left untouched.
bool starts_with_path(std::string_view setting, std::string_view prefix, std::string_view& path)
{
    if (!setting.starts_with(prefix) || setting.size() == prefix.size())
        return false;
    // A view into the setting's own characters, valid only as long as they are; the displays are
    // given a copy as a string.
    path = setting.substr(prefix.size());
    return true;
}

}

std::unique_ptr<Display> make_display(const char* setting)
{
    // A string_view must not be built from a null pointer, so an unset variable is read as empty
    // text.
    std::string_view value = setting ? setting : "";
    std::string_view path;
    if (value.empty() || value == "terminal")
        return make_terminal_display(TerminalPicture::Automatic);
    if (value == "terminal:braille")
        return make_terminal_display(TerminalPicture::Braille);
    if (value == "terminal:sixel")
        return make_terminal_display(TerminalPicture::Sixel);
    if (value == "terminal:kitty")
        return make_terminal_display(TerminalPicture::Kitty);
    if (value == "terminal:iterm2")
        return make_terminal_display(TerminalPicture::Iterm2);
    if (value == "none")
        return std::make_unique<NoDisplay>();
    if (starts_with_path(value, "pbm:", path))
        return make_pbm_display(std::string(path));
#ifndef _WIN32
    if (starts_with_path(value, "png:", path))
        return make_png_display(std::string(path));
#endif
    if (starts_with_path(value, "svg:", path))
        return make_svg_display(std::string(path));
    // Any unknown word ends here, and so does png: on Windows, where that branch is left out.
    return nullptr;
}

int graph_mode(const char* colours)
{
    std::string_view value = colours ? colours : "";
    if (value.empty() || value == "2")
        return MODE_HIRES;
    if (value == "16")
        return MODE_EGA_HIRES;
    return 0;
}

bool picture_replaces_input(const char* setting, int fd)
{
    std::string_view value = setting ? setting : "";
    std::string_view path;
    // The tests stop at the first prefix that matches, which leaves its path set for the checks
    // below. Settings that write no picture file can replace nothing.
    if (!starts_with_path(value, "pbm:", path) && !starts_with_path(value, "png:", path) &&
        !starts_with_path(value, "svg:", path))
        return false;
    // "-" names standard output here just as it does when the picture is written, so no file of
    // that name is looked up.
    if (path == "-")
        return input_is_output(fd);
    return path_is_open_file(std::string(path).c_str(), fd);
}
