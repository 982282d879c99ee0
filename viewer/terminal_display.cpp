// The terminal display: which picture the terminal draws, and drawing it at
// the terminal's size whenever the screen or the size changes.
#include "terminal_display.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "escape_sequences.h"
#include "graph_caption.h"
#include "graphics_surface.h"
#include "label_layout.h"
#include "screen_image.h"
#include "terminal_capabilities.h"
#include "terminal_labels.h"
#include "terminal_picture.h"
#include "terminal_query.h"
#include "terminal_session.h"
#include "user_codeset.h"

namespace {

// One line of a narrow terminal.
constexpr char HINT[] = "The graph cannot be shown here: MAPTOOLS_DISPLAY=png:FILE writes it to a file\r\n";

bool known_iterm2_terminal()
{
    const char* terminal = std::getenv("LC_TERMINAL");
    const char* program = std::getenv("TERM_PROGRAM");
    return (terminal && std::strcmp(terminal, "iTerm2") == 0) ||
           (program && (std::strcmp(program, "iTerm.app") == 0 || std::strcmp(program, "WezTerm") == 0));
}

// MAPTOOLS_ANSWER_MS, for a terminal over a slow link (and tests under a
// sanitizer): a whole number of milliseconds up to a minute, else the default.
int answer_timeout_ms()
{
    const char* setting = std::getenv("MAPTOOLS_ANSWER_MS");
    if (!setting || !*setting)
        return ANSWER_TIMEOUT_MS;
    int ms = 0;
    for (const char* c = setting; *c; ++c) {
        if (*c < '0' || *c > '9' || ms > 60000)
            return ANSWER_TIMEOUT_MS;
        ms = ms * 10 + (*c - '0');
    }
    return ms >= 1 && ms <= 60000 ? ms : ANSWER_TIMEOUT_MS;
}

class TerminalDisplay final : public Display {
public:
    explicit TerminalDisplay(TerminalPicture picture) : picture_(picture), has_terminal_(session_.open()) {}

    // Which picture is decided when a graphics mode is first asked for, so a
    // run that fails before then never touches the terminal.
    bool shows_mode(int mode) const override
    {
        if (mode == MODE_TEXT)
            return true;
        if (!has_terminal_)
            return false;
        choose_picture_once();
        return picture_ != TerminalPicture::None;
    }

    void enter_mode(int mode) override
    {
        if (mode == MODE_TEXT) {
            session_.leave_picture_screen();
            presented_ = nullptr;
        } else if (session_.picture_screen_up()) {
            session_.write(CLEAR_SCREEN);
        } else if (session_.enter_picture_screen(redraw, this)) {
            session_.set_kitty_images(picture_ == TerminalPicture::Kitty);
        }
    }

    void describe(const GraphCaption& caption) override
    {
        caption_ = caption;
        // The file name's UTF-8 may hold what an 8-bit terminal takes as controls.
        if (!utf8_codeset()) {
            caption_->heading = eight_bit_text(caption_->heading);
            caption_->title = eight_bit_text(caption_->title);
        }
    }

    void present(const GraphicsSurface& surface) override
    {
        presented_ = &surface;
        if (session_.picture_screen_up())
            draw();
    }

    std::string take_typed_ahead() override { return std::move(typed_ahead_); }

private:
    void choose_picture_once() const
    {
        if (picture_ != TerminalPicture::Automatic)
            return;
        picture_ = TerminalPicture::None;
        if (term_draws(std::getenv("TERM"))) {
            TerminalAnswers answers = read_terminal_answers(session_.ask(TERMINAL_QUERIES, answers_complete, answer_timeout_ms()));
            picture_ = choose_picture(answers, known_iterm2_terminal(), utf8_codeset());
            sixel_limit_ = answers.sixel_limit;
            // Keys typed on another terminal than the wait's input are not the wait's.
            if (input_is_session_terminal())
                typed_ahead_ = std::move(answers.type_ahead);
        }
        if (picture_ == TerminalPicture::None)
            session_.write(HINT);
    }

    // Gives up when a newer size or a stop comes meanwhile: the wait draws again.
    void draw()
    {
        if (!presented_)
            return;
        TerminalSize size = session_.size();
        bool coloured = screen_colours(*presented_) > 2;
        LabelLayout layout;
        if (caption_)
            layout = layout_labels(picture_, size, sixel_limit_, caption_->ends, coloured);
        else
            layout.picture = plan_picture(picture_, size, sixel_limit_);
        std::string out = terminal_picture(picture_, *presented_, layout.picture);
        if (!out.empty() && caption_)
            out += terminal_labels(layout, *caption_, size.columns, coloured);
        session_.write_picture(out);
    }

    static void redraw(void* display) { static_cast<TerminalDisplay*>(display)->draw(); }

    mutable TerminalSession session_; // asked once, from the const choice
    mutable TerminalPicture picture_;
    mutable SixelLimit sixel_limit_ = DEFAULT_SIXEL_LIMIT;
    mutable std::string typed_ahead_;
    bool has_terminal_;
    const GraphicsSurface* presented_ = nullptr; // the surface last presented, drawn again on a redraw
    std::optional<GraphCaption> caption_;
};

}

std::unique_ptr<Display> make_terminal_display(TerminalPicture picture)
{
    return std::make_unique<TerminalDisplay>(picture);
}
