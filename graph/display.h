// Where the screen of the graphics surface is shown: a terminal, an image file, nothing.
#pragma once

#include <string>

class GraphicsSurface;
struct GraphCaption;

class Display {
public:
    virtual ~Display() = default;

    // Whether this display can show the BIOS video mode.
    virtual bool shows_mode(int mode) const = 0;

    // The surface has just switched to mode and cleared its screen.
    virtual void enter_mode(int mode) = 0;

    // The words to show around the picture, where the display has room.
    virtual void describe(const GraphCaption&) {}

    // Shows the surface's screen as it is now.
    virtual void present(const GraphicsSurface& surface) = 0;

    // Keys typed on the wait's input that the display read while talking to
    // the terminal: the wait takes them first.
    virtual std::string take_typed_ahead() { return {}; }

    // The host error number of the first thing the display could not do, or 0.
    virtual int failure() const { return 0; }
};
