// The display named by the MAPTOOLS_DISPLAY environment variable.
#pragma once

#include <memory>

#include "display.h"

// none, pbm:PATH, png:PATH, svg:PATH, terminal, terminal:braille, terminal:sixel,
// terminal:kitty, terminal:iterm2; unset
// or empty means terminal. Null for any other value.
std::unique_ptr<Display> make_display(const char* setting);

// The values make_display takes on this host, for the message that refuses another.
#ifdef _WIN32
constexpr char DISPLAY_CHOICES[] = "none, pbm:PATH, svg:PATH";
#else
constexpr char DISPLAY_CHOICES[] = "none, terminal, terminal:braille|sixel|kitty|iterm2, pbm:PATH, png:PATH, svg:PATH";
#endif

// The graphics mode for the MAPTOOLS_COLOURS setting: unset, empty or 2 gives
// the two-colour screen, 16 the same screen in 16 colours. 0 for any other value.
int graph_mode(const char* colours);

// Whether the picture file the setting names (or standard output, for "-") is
// the open file fd: writing the picture would replace the map it is drawn from.
bool picture_replaces_input(const char* setting, int fd);
