// Each form from the plan: braille by characters, sixel by pixels, the image
// protocols by a PNG the terminal scales to the cells.
#include "terminal_picture.h"

#include "braille_render.h"
#include "escape_sequences.h"
#include "image_protocols.h"
#include "sixel_picture.h"

// Turns the chosen form and the plan's cells into one string: clear, move the cursor, draw.
// Braille places its own rows, and the PNG forms share everything up to their framing.
std::string terminal_picture(TerminalPicture picture, const GraphicsSurface& surface, const PicturePlan& plan)
{
    std::string out = CLEAR_SCREEN;
    const CellArea& cells = plan.cells;
    switch (picture) {
    case TerminalPicture::Braille:
        return out + render_braille(surface, {int(plan.width), int(plan.height), cells.column, cells.row});
    case TerminalPicture::Sixel: {
        std::string sixel = encode_sixel(surface, plan.width, plan.height);
        // The clear in out is dropped as well when encoding fails, so an empty result leaves the
        // screen untouched.
        return sixel.empty() ? std::string() : out + cursor_to(cells.column, cells.row) + sixel;
    }
    case TerminalPicture::Kitty:
    case TerminalPicture::Iterm2: {
        std::string png = base64_png(surface);
        if (png.empty())
            return {};
        out += cursor_to(cells.column, cells.row);
        // Images placed earlier are deleted before the new one is sent, or they could stay beside
        // it.
        if (picture == TerminalPicture::Kitty)
            return KITTY_DELETE_IMAGES + out + kitty_image(png, cells.columns, cells.rows);
        return out + iterm2_image(png, cells.columns, cells.rows);
    }
    // Automatic is not resolved here: it draws nothing, like None.
    case TerminalPicture::Automatic:
    case TerminalPicture::None:
        break;
    }
    return {};
}
