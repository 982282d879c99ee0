// Where a picture goes on the terminal: its size in cells and pixels.
#pragma once

struct TerminalSize {
    int columns;
    int rows;
    int x_pixels; // 0 when the terminal does not tell
    int y_pixels;
};
