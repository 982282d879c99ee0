// The controlling terminal while the viewer uses it: the picture screen,
// given back on every way out (signals included), and writing a picture so
// that a stop or a newer size never leaves half of one.
#pragma once

#include <string>
#include <string_view>

#include "picture_layout.h"
#include "tty.h"

// Whether standard input is the controlling terminal, so keys typed there are the wait's.
bool input_is_session_terminal();

class TerminalSession {
public:
    TerminalSession() = default;
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
    // Leaves the picture screen and puts the signal actions back.
    ~TerminalSession();

    // Opens /dev/tty without writing to it; false when there is no controlling terminal.
    bool open() { return tty_.open(); }

    // Text outside the picture screen, such as a hint.
    void write(std::string_view text) const { tty_.write(text); }

    TerminalSize size() const { return tty_.size(); }

    // The terminal's answers to the queries (see ask_terminal).
    std::string ask(std::string_view queries, bool (*complete)(std::string_view received), int timeout_ms);

    // Saves the modes, turns echo off when standard input is this terminal,
    // and switches to the alternate screen with the cursor hidden. After a
    // stop and continue the same is done again and redraw(context) is called,
    // as on a resize. False, changing nothing, when the modes cannot be read.
    bool enter_picture_screen(void (*redraw)(void* context), void* context);

    // Gives the terminal back as it was.
    void leave_picture_screen();

    bool picture_screen_up() const { return screen_ == SCREEN_UP; }

    // Whether leaving must first delete the images the kitty protocol placed.
    void set_kitty_images(bool placed);

    // Writes the bytes of one picture. Gives up, closing an escape sequence
    // left open, when a stop, continue or resize has come meanwhile: the wait
    // then draws again from the start. False when it gave up.
    bool write_picture(std::string_view bytes);

private:
    enum ScreenState : sig_atomic_t {
        SCREEN_OFF,
        SCREEN_UP,
        SCREEN_TAKEN_DOWN, // by a stop: put back after the continue
    };

    bool catch_signals();
    void quiet_modes();
    void reenter_picture_screen();
    void keep_way_back();
    static void restore_in_handler(void* context);
    static void reenter_hook(void* context);
    static void redraw_hook(void* context);

    Tty tty_;
    volatile sig_atomic_t screen_ = SCREEN_OFF;
    volatile sig_atomic_t picture_open_ = 0; // a picture's escape sequence is begun
    bool kitty_images_ = false;
    void (*redraw_)(void*) = nullptr;
    void* redraw_context_ = nullptr;
};
