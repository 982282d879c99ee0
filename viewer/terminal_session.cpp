// What leaving takes is kept in the tty's way back whenever the screen or a
// picture begins or ends, so the signal handlers restore through Tty::restore
// and nothing else.
#include "terminal_session.h"

#include <termios.h>
#include <unistd.h>

#include "escape_sequences.h"
#include "image_protocols.h"
#include "terminal_query.h"
#include "terminal_signals.h"

namespace {

const std::string ENTER_PICTURE = std::string(ALTERNATE_SCREEN_ON) + CURSOR_HIDDEN + CLEAR_SCREEN;
const std::string LEAVE_PICTURE = std::string(CLEAR_SCREEN) + CURSOR_SHOWN + ALTERNATE_SCREEN_OFF;
// A stop waits at most for one piece of a picture to be written.
constexpr std::size_t PICTURE_PIECE = 4096;

}

bool input_is_session_terminal()
{
    // /dev/tty has a device number of its own: the session tells instead.
    return isatty(STDIN_FILENO) && tcgetsid(STDIN_FILENO) == getsid(0);
}

TerminalSession::~TerminalSession()
{
    leave_picture_screen();
    release_terminal_signals();
    tty_.close();
}

// A picture cut short is closed first, then the screen is left.
void TerminalSession::keep_way_back()
{
    std::string back;
    if (picture_open_) {
        back += STRING_TERMINATOR;
        if (kitty_images_)
            back += KITTY_LAST_CHUNK;
    }
    if (screen_ == SCREEN_UP) {
        if (kitty_images_)
            back += KITTY_DELETE_IMAGES;
        back += LEAVE_PICTURE;
    }
    tty_.set_way_back(back);
}

void TerminalSession::restore_in_handler(void* context)
{
    auto& session = *static_cast<TerminalSession*>(context);
    session.tty_.restore();
    session.picture_open_ = 0;
    if (session.screen_ == SCREEN_UP)
        session.screen_ = SCREEN_TAKEN_DOWN;
}

// Echo off while the picture is up, when the wait reads this terminal;
// canonical mode and type-ahead stay.
void TerminalSession::quiet_modes()
{
    termios quiet = tty_.found_modes();
    if (input_is_session_terminal())
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    tty_.set_modes(quiet);
}

void TerminalSession::reenter_picture_screen()
{
    if (screen_ != SCREEN_TAKEN_DOWN || !tty_.save_modes())
        return;
    quiet_modes();
    tty_.write(ENTER_PICTURE);
    screen_ = SCREEN_UP;
    keep_way_back();
}

void TerminalSession::reenter_hook(void* context)
{
    static_cast<TerminalSession*>(context)->reenter_picture_screen();
}

void TerminalSession::redraw_hook(void* context)
{
    auto& session = *static_cast<TerminalSession*>(context);
    if (session.screen_ == SCREEN_UP && session.redraw_)
        session.redraw_(session.redraw_context_);
}

bool TerminalSession::catch_signals()
{
    return catch_terminal_signals({restore_in_handler, reenter_hook, redraw_hook, this});
}

std::string TerminalSession::ask(std::string_view queries, bool (*complete)(std::string_view received), int timeout_ms)
{
    if (!tty_.is_open() || !catch_signals())
        return {};
    return ask_terminal(tty_, queries, complete, timeout_ms);
}

bool TerminalSession::enter_picture_screen(void (*redraw)(void* context), void* context)
{
    if (!tty_.is_open() || !tty_.save_modes() || !catch_signals())
        return false;
    redraw_ = redraw;
    redraw_context_ = context;
    quiet_modes();
    tty_.write(ENTER_PICTURE);
    screen_ = SCREEN_UP;
    keep_way_back();
    return true;
}

void TerminalSession::leave_picture_screen()
{
    StopsHeld hold;
    tty_.restore();
    screen_ = SCREEN_OFF;
    picture_open_ = 0;
    kitty_images_ = false;
    redraw_ = nullptr;
    redraw_context_ = nullptr;
}

void TerminalSession::set_kitty_images(bool placed)
{
    kitty_images_ = placed;
    keep_way_back();
}

bool TerminalSession::write_picture(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size(); at += PICTURE_PIECE) {
        StopsHeld hold;
        if (screen_ != SCREEN_UP || terminal_events_waiting()) {
            if (picture_open_) {
                tty_.write(STRING_TERMINATOR);
                if (kitty_images_)
                    tty_.write(KITTY_LAST_CHUNK);
            }
            picture_open_ = 0;
            keep_way_back();
            return false;
        }
        if (!picture_open_) {
            picture_open_ = 1;
            keep_way_back();
        }
        tty_.write(bytes.substr(at, PICTURE_PIECE));
        // Closed before a stop can come in.
        if (at + PICTURE_PIECE >= bytes.size()) {
            picture_open_ = 0;
            keep_way_back();
        }
    }
    return true;
}
