// The terminal display: which picture the terminal draws, and drawing it
// at the terminal's size.
#include "terminal_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "braille_picture.h"
#include "graphics_surface.h"
#include "image_protocols.h"
#include "sixel_picture.h"
#include "terminal_session.h"

namespace {

constexpr char CLEAR[] = "\x1b[2J";

// The primary device attributes list 4 where the terminal draws sixels.
bool answers_sixel(const std::string& answer)
{
    std::size_t start = answer.find("\x1b[?");
    if (start == std::string::npos)
        return false;
    std::string params = answer.substr(start + 3);
    std::size_t pos = 0;
    while (pos < params.size()) {
        std::size_t end = params.find_first_of(";c", pos);
        if (end == std::string::npos)
            break;
        if (params.substr(pos, end - pos) == "4")
            return true;
        pos = end + 1;
    }
    return false;
}

bool known_iterm2_terminal()
{
    const char* terminal = std::getenv("LC_TERMINAL");
    const char* program = std::getenv("TERM_PROGRAM");
    return (terminal && std::strcmp(terminal, "iTerm2") == 0) ||
           (program && (std::strcmp(program, "iTerm.app") == 0 || std::strcmp(program, "WezTerm") == 0));
}

// The best picture the terminal draws: it answers the kitty query, it is
// known for iTerm2's images, or its device attributes list sixels.
TerminalPicture detect_picture()
{
    std::string answer = ask_terminal(std::string(KITTY_QUERY) + "\x1b[c");
    if (answer.find(KITTY_QUERY_OK) != std::string::npos)
        return TerminalPicture::Kitty;
    if (known_iterm2_terminal())
        return TerminalPicture::Iterm2;
    return answers_sixel(answer) ? TerminalPicture::Sixel : TerminalPicture::Braille;
}

class TerminalDisplay final : public Display {
public:
    explicit TerminalDisplay(TerminalPicture picture) : picture_(picture), has_terminal_(open_session_terminal()) {}

    ~TerminalDisplay() override { close_session_terminal(); }

    bool shows_mode(int mode) const override { return mode == MODE_TEXT || has_terminal_; }

    void enter_mode(int mode) override
    {
        if (!has_terminal_)
            return;
        if (mode == MODE_TEXT) {
            leave_picture_screen();
            last_ = nullptr;
        } else if (picture_screen_up()) {
            write_terminal(CLEAR);
        } else if (enter_picture_screen()) {
            if (picture_ == TerminalPicture::Automatic)
                picture_ = detect_picture();
            set_kitty_images(picture_ == TerminalPicture::Kitty);
        }
    }

    void present(const GraphicsSurface& surface) override
    {
        last_ = &surface;
        if (picture_screen_up())
            draw(surface);
    }

    void refresh() override
    {
        if (take_reenter_request())
            reenter_picture_screen();
        if (take_redraw_request() && last_)
            draw(*last_);
    }

private:
    void draw(const GraphicsSurface& surface)
    {
        TerminalSize size = session_terminal_size();
        std::string out = CLEAR;
        if (picture_ == TerminalPicture::Sixel)
            out += sixel_at_size(surface, size);
        else if (picture_ == TerminalPicture::Kitty || picture_ == TerminalPicture::Iterm2)
            out += png_in_cells(surface, size);
        else
            out += render_braille(surface, braille_picture_size(size));
        write_terminal(out);
    }

    // The PNG over the cells the braille picture would take, which have the 4:3 shape.
    std::string png_in_cells(const GraphicsSurface& surface, const TerminalSize& size) const
    {
        BraillePicture cells = braille_picture_size(size);
        int columns = (cells.dots_wide + 1) / 2, rows = (cells.dots_high + 3) / 4;
        std::string out = "\x1b[1;" + std::to_string(cells.left_column + 1) + "H";
        std::string png = base64_png(surface);
        if (picture_ == TerminalPicture::Kitty)
            return KITTY_DELETE_IMAGES + out + kitty_image(png, columns, rows);
        return out + iterm2_image(png, columns, rows);
    }

    static std::string sixel_at_size(const GraphicsSurface& surface, const TerminalSize& size)
    {
        // Cells of 10 by 20 pixels when the terminal does not tell.
        int cell_width = size.x_pixels > 0 ? std::max(size.x_pixels / size.columns, 1) : 10;
        int cell_height = size.y_pixels > 0 ? std::max(size.y_pixels / size.rows, 1) : 20;
        int height = std::min((size.rows - 1) * cell_height, size.columns * cell_width * 3 / 4);
        height = std::max(height, 3);
        int width = height * 4 / 3;
        int left = (size.columns - width / cell_width) / 2;
        return "\x1b[1;" + std::to_string(std::max(left, 0) + 1) + "H" + encode_sixel(surface, width, height);
    }

    TerminalPicture picture_;
    bool has_terminal_;
    const GraphicsSurface* last_ = nullptr;
};

}

std::unique_ptr<Display> make_terminal_display(TerminalPicture picture)
{
    return std::make_unique<TerminalDisplay>(picture);
}
