// The braille picture as terminal output.
#include "braille_render.h"

#include "escape_sequences.h"

namespace {

// The terminal's colour for each screen colour: the order of the PC's
// palette is blue-green-red, the terminal's red-green-blue.
constexpr int ANSI_FOREGROUND[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

}

std::string terminal_colour(std::uint8_t colour)
{
    return select_colour(ANSI_FOREGROUND[colour & 15]);
}

std::string render_braille(const GraphicsSurface& surface, const BraillePicture& picture)
{
    BrailleDots dots = braille_dots(surface, picture);
    bool coloured = screen_colours(surface) > 2;
    int current = -1;
    // Coloured cells stand on the screen's black, so white and grey show on a light terminal too.
    std::string out = coloured ? SCREEN_BACKGROUND : "";
    int cells_wide = (picture.dots_wide + 1) / 2;
    int cells_high = (picture.dots_high + 3) / 4;
    for (int cell_row = 0; cell_row < cells_high; ++cell_row) {
        out += cursor_to(picture.left_column, picture.top_row + cell_row);
        for (int cell = 0; cell < cells_wide; ++cell) {
            unsigned bits = 0;
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 2; ++column) {
                    int x = 2 * cell + column, y = 4 * cell_row + row;
                    if (x < dots.width && y < dots.height && dots.at(x, y).lit())
                        bits |= 1u << (2 * row + column);
                }
            }
            if (coloured && bits != 0) {
                int colour = braille_cell_colour(surface, dots, 2 * cell, 4 * cell_row);
                if (colour != current)
                    out += terminal_colour(static_cast<std::uint8_t>(colour));
                current = colour;
            }
            out += braille_cell(bits);
        }
    }
    if (coloured)
        out += PLAIN_TEXT;
    return out;
}
