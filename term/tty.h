// The controlling terminal as a program that draws on it holds it: opened
// once, its window size, writing to it whole, and the modes found on it with
// the way back, put back by restore on every way out (signals included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <csignal>
#include <string_view>
#include <termios.h>

#include "picture_layout.h"

class Tty {
public:
    Tty() = default;
    Tty(const Tty&) = delete;
    Tty& operator=(const Tty&) = delete;
    ~Tty() { close(); }

    // Opens /dev/tty without writing to it or making it the controlling
    // terminal; false when there is none.
    bool open();
    void close();
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // The window in cells (and pixels, 0 when unknown); 80 by 25, the old
    // screen's text size, when the terminal does not say.
    TerminalSize size() const;
    // Whether the terminal says its size, as against size() falling back.
    bool tells_size() const;

    // Writes all of text, through interrupted and would-block writes; stops at
    // a failure (a terminal gone). Safe in a signal handler.
    void write(std::string_view text) const;

    // Reads the modes as the user has them, unless ours are in force (then the
    // ones read before stay). False when they cannot be read.
    bool save_modes();
    const termios& found_modes() const { return found_; }
    // Puts modes of ours in force; restore gives the found ones back.
    void set_modes(const termios& modes);
    // The same when another (curses) has put its modes in force.
    void note_modes_changed() { modes_changed_ = 1; }
    bool modes_in_force() const { return modes_changed_ != 0; }
    // Gives the found modes back now, if ours are in force.
    void restore_modes();

    // What restore writes before the modes, to leave what we set up (the
    // alternate screen, a picture begun): the caller keeps it current.
    // Longer than WAY_BACK_SIZE, it is cut there.
    void set_way_back(std::string_view text);
    static constexpr std::size_t WAY_BACK_SIZE = 256;

    // Writes the way back once and gives the found modes back: the terminal
    // as it was found. Safe in a signal handler; the next restore writes only
    // a way back set again since.
    void restore();

private:
    int fd_ = -1;
    termios found_ {};
    volatile sig_atomic_t modes_changed_ = 0;
    char way_back_[WAY_BACK_SIZE] {};
    volatile sig_atomic_t way_back_length_ = 0;
};

// Milliseconds of a clock that never goes back, for the deadlines of a wait.
std::int64_t now_ms();
