// The viewers in a real terminal (tmux): the picture in each form, its
// labels, and the terminal given back on Enter, signals, stops and failures.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "graph_caption.h"
#include "image_protocols.h"
#include "label_layout.h"
#include "picture_layout.h"
#include "screen_image.h"
#include "terminal_output.h"
#include "test_support.h"
#include "tmux_session.h"

namespace {

// Tests fill this with designated initializers and name just the fields they change. C++ wants
// those in declaration order, so moving a field here can break the callers.
struct PaneOptions {
    std::vector<std::string> env = {}; // beside the pane's known environment
    // Shell commands run before the viewer, each ending in ";"; @DIR@ and
    // @MAP@ stand for the pane's scratch directory and the map file.
    std::string before = {};
    const char* program = FUELCOLS_PATH;
    std::string map = sample_map();
    int columns = 100;
    int rows = 40;
    // In this mode command() returns a bare interactive bash before it looks at the field named
    // before, so shell commands put there do not run.
    bool interactive = false;     // typed into an interactive shell, for job control
};

// tmux answers at once, but a loaded machine may hold either side longer than
// the terminal display's usual wait.
std::vector<std::string> with_answer_wait(std::vector<std::string> env)
{
    // The vector is taken by value, so the insertion leaves the caller's options alone. The
    // setting stands in front of the test's own entries.
    env.insert(env.begin(), "MAPTOOLS_ANSWER_MS=60000");
    return env;
}

// A viewer started by bash in a tmux pane of its own, the terminal settings
// kept before and after it, and everything that reached the pane recorded.
class ViewerPane {
public:
    // Without interactive, the whole run, from saving the settings to reporting the status, is one
    // shell command built by command(). With it, the pane starts as a plain shell and the same
    // steps are typed: the first two here, the last in expect_restored().
    explicit ViewerPane(const PaneOptions& options = {})
        : options_(options), map_(dir_.file("map.txt", options.map)),
          tmux_(command(), options.columns, options.rows, {with_answer_wait(options.env), true})
    {
        // Recording is set up ahead of start(), because tests look for the viewer's earliest
        // bytes, such as the queries sent before a hint.
        tmux_.pipe_output_to(path("output"));
        tmux_.start();
        if (options.interactive) {
            // Single quotes make the text one word for send_keys, followed by the key name Enter.
            // The text itself must therefore hold no single quote, which is why viewer() and the
            // printf use double quotes.
            tmux_.send_keys("'stty -g > " + path("before") + "; printf \"before the picture\\n\"' Enter");
            tmux_.send_keys("'" + viewer() + "' Enter");
        }
    }

    const TmuxSession& tmux() const { return tmux_; }
    std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
    std::string output() const { return read_file(path("output")); }

    // The screen passed to the lambda is ignored: wait_for_screen() serves as the polling loop.
    // The file is read afresh for each try, so the predicate sees the output from its beginning
    // and must cope with a picture that is still half written.
    bool wait_for_output(const std::function<bool(const std::string&)>& predicate) const
    {
        return tmux_.wait_for_screen([&](const std::string&) { return predicate(output()); });
    }

    // This looks at the screen as tmux shows it, not at the recorded bytes, so text that has since
    // been replaced on the screen does not count.
    bool wait_for_text(const std::string& text) const
    {
        return tmux_.wait_for_screen([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }

    // The viewer's process, once it has started.
    pid_t viewer_pid() const
    {
        // The shell creates the file before echo fills it, so the wait is for content, not for
        // existence. The number goes to kill(), where a 0 read from an empty file would mean the
        // test's own process group.
        EXPECT_TRUE(tmux_.wait_for_screen([&](const std::string&) { return !read_file(path("pid")).empty(); }));
        return static_cast<pid_t>(std::atoi(read_file(path("pid")).c_str()));
    }

    // The viewer has ended with status; the terminal is as it was before it.
    void expect_restored(const std::string& status) const
    {
        // Call this after whatever ends the viewer. A plain pane prints its status by itself,
        // while an interactive shell has to be asked, and it must be the next command typed, since
        // $? holds the status of the last one.
        if (options_.interactive)
            tmux_.send_keys("'echo status=$?; stty -g > " + path("after") + "' Enter");
        ASSERT_TRUE(wait_for_text("status=")) << tmux_.capture();
        // The settings are saved after the status has been echoed, in both modes, so a filled file
        // means that the status line has been written too. In an interactive pane the typed
        // command itself contains "status=", so this second wait is the one that shows it has run.
        ASSERT_TRUE(tmux_.wait_for_screen([&](const std::string&) { return !read_file(path("after")).empty(); }));
        std::string screen = tmux_.capture();
        // The line printed before the viewer started is visible again only if the normal screen
        // came back with its old contents.
        EXPECT_NE(screen.find("before the picture"), std::string::npos) << screen;
        EXPECT_NE(screen.find(status), std::string::npos) << screen;
        EXPECT_FALSE(has_braille(screen)) << screen;
        // Alternate screen off, cursor visible; while the picture is up the same query gives "1
        // 0".
        EXPECT_EQ(tmux_.format("#{alternate_on} #{cursor_flag}"), "0 1");
        // stty -g prints the settings as one line of text, so comparing the two files compares the
        // settings in full.
        EXPECT_EQ(read_file(path("after")), read_file(path("before"))) << "terminal settings";
    }

private:
    // The viewer's own process writes its number, then becomes the viewer.
    std::string viewer() const
    {
        // The escaped dollars reach sh as $$. Unescaped, the interactive bash would expand them
        // inside the double quotes and write its own number. exec keeps the process number, so the
        // file names the viewer and not a shell around it.
        return "sh -c \"echo \\$\\$ > " + path("pid") + "; exec " + options_.program + " " + map_ + "\"";
    }

    std::string command() const
    {
        if (options_.interactive)
            return "bash --norc --noprofile -i";
        // bash traps INT rather than ignoring it, so the viewer keeps the default
        // action and bash lives on to report how the viewer ended. The pane is
        // kept alive afterwards: tmux shifts the screen of a dead pane.
        std::string before = options_.before;
        // The search starts again from the beginning after each replacement, so a value must not
        // contain its own placeholder, or the loop would not end.
        for (auto [name, value] : {std::pair{"@DIR@", dir_.path()}, std::pair{"@MAP@", map_}})
            for (std::size_t at = before.find(name); at != std::string::npos; at = before.find(name))
                before.replace(at, std::strlen(name), value);
        // The bash script stands in double quotes, so a dollar needs a backslash to get past the
        // shell that starts bash. \$? thus reaches bash as $?, and \$\$ reaches the inner sh as
        // $$, protected from bash by the single quotes. Text in options_.before needs the same
        // escaping.
        return "bash -c \"trap true INT; stty -g > " + path("before") + "; " + before +
               " printf 'before the picture\\n'; sh -c 'echo \\$\\$ > " + path("pid") + "; exec " +
               options_.program + " " + map_ + "'; echo status=\\$?; stty -g > " + path("after") + "; sleep 60\"";
    }

    // The order of these members matters: command() runs while tmux_ is being initialised and
    // reads the three above it. Destruction goes the other way, so the session goes before the
    // directory that holds its output file.
    PaneOptions options_;
    ScratchDir dir_;
    std::string map_;
    TmuxSession tmux_;
};

}

namespace {

// The 77 characters fit on one row of the default 100-column pane, so a search of the screen finds
// them unbroken.
const std::string HINT = "The graph cannot be shown here: MAPTOOLS_DISPLAY=png:FILE writes it to a file";

// Whether the output holds a whole sixel or kitty picture after the enter sequence.
bool picture_complete(const std::string& output)
{
    // The search begins at the enter sequence, so nothing sent earlier can pass for a picture. A
    // sixel picture lies between ESC P and ESC \; in the kitty protocol m=0 marks the last chunk
    // of an image, while the chunks before it carry m=1.
    std::size_t entered = output.find(ENTER_SCREEN);
    return entered != std::string::npos && (!between(output, "\x1bP", "\x1b\\", entered).empty() ||
                                            output.find("m=0;", entered) != std::string::npos);
}

// Runs fuelcols with a forced picture form and records what reached the terminal.
std::string recorded_picture(const char* setting, const char* colours = "2")
{
    // Enter is sent after the wait for the whole picture, so that the key cannot cut it short. The
    // output is returned after expect_restored(), so it also holds what the viewer sends on
    // leaving, which the kitty test needs. A failed wait does not stop the function, and callers
    // have to check what they get.
    ViewerPane pane({.env = {std::string("MAPTOOLS_DISPLAY=") + setting, std::string("MAPTOOLS_COLOURS=") + colours}});
    EXPECT_TRUE(pane.wait_for_output(picture_complete)) << pane.output().size() << " bytes";
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");
    return pane.output();
}

}

TEST(TerminalViewer, ShowsThePictureAndRestoresTheTerminalOnEnter)
{
    ViewerPane pane;
    ASSERT_TRUE(pane.tmux().wait_for_screen(has_braille)) << pane.tmux().capture();
    expect_picture(pane.tmux().capture(), 100, 40);
    EXPECT_EQ(pane.tmux().format("#{alternate_on} #{cursor_flag}"), "1 0");

    // Typed keys do not echo; Enter comes after them in the same input.
    pane.tmux().send_keys("abc Enter");
    pane.expect_restored("status=0");
    // The recorded bytes are searched, because an echo on the alternate screen would be gone from
    // the screen by now.
    EXPECT_EQ(pane.output().find("abc"), std::string::npos) << "typing does not echo over the picture";
}

namespace {

// The index of a line is its row on the screen. What follows the last newline is added even when
// empty: "a\nb\n" gives "a", "b" and "", which is why tests ask for at least the number of rows.
std::vector<std::string> screen_lines(const std::string& screen)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = screen.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(screen.substr(from, end - from));
    lines.push_back(screen.substr(from));
    return lines;
}

std::string without_trailing_blanks(std::string line)
{
    // For a line of blanks find_last_not_of() gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased. For "ab  " it gives 1, and the erasing starts at 2.
    return line.erase(line.find_last_not_of(' ') + 1);
}

}

TEST(TerminalViewer, LabelsSayWhatThePictureShows)
{
    struct Program {
        const char* path;
        const char* title;
        const char* name;
    };
    // Both titles are 98 characters long and so fit whole into the 100 columns used here.
    const Program programs[] = {
        {FUELCOLS_PATH, "fuelcols map.txt: one curve per column, x = row 0 to 8; values 18 to E8; 0 at or below 00, 0 at FF",
         "col "},
        {FUELROWS_PATH, "fuelrows map.txt: one curve per row, x = column 0 to 8; values 18 to E8; 0 at or below 00, 0 at FF",
         "row "},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(program.path);
        ScratchDir dir;
        dir.file("map.txt", sample_map());
        // Named relative to the working directory, as a user types it.
        TmuxSession tmux("cd " + dir.path() + " && exec " + program.path + " map.txt", 100, 30);
        ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return s.find("Enter: back") != std::string::npos; }))
            << tmux.capture();
        std::string screen = tmux.capture();
        std::vector<std::string> lines = screen_lines(screen);
        ASSERT_GE(lines.size(), 30u) << screen;
        EXPECT_EQ(without_trailing_blanks(lines[0]), program.title);
        EXPECT_EQ(without_trailing_blanks(lines[29]), "Enter: back");

        // The first letter of the label prefix, 'c' or 'r', tells the two programs apart.
        CurveOrientation orientation = program.name[0] == 'c' ? CurveOrientation::PerColumn : CurveOrientation::PerRow;
        // Only caption.ends is used below, so the program and file names can stay empty. The
        // wording of the title has been compared with the literal above.
        GraphCaption caption = graph_caption("", "", orientation, sample_table());
        LabelLayout layout = layout_labels(TerminalPicture::Braille, {100, 30, 0, 0}, DEFAULT_SIXEL_LIMIT,
                                           caption.ends, false);
        ASSERT_TRUE(layout.labelled);
        const char* scale[] = {"00", "40", "80", "C0", "FF"};
        for (std::size_t i = 0; i < 5; ++i) {
            const LabelSpot& spot = layout.scale[i];
            // The row is compared from its left edge, so anything stray before the label fails
            // too. With a spot at column 2 the first five characters must be two blanks, "40" and
            // a blank.
            EXPECT_EQ(lines[std::size_t(spot.row)].substr(0, std::size_t(spot.column) + 3),
                      std::string(std::size_t(spot.column), ' ') + scale[i] + " ")
                << "row " << spot.row;
        }
        std::string index = lines[std::size_t(layout.index[0].row)];
        for (std::size_t j = 0; j < 9; ++j)
            EXPECT_EQ(index.substr(std::size_t(layout.index[j].column), 1), std::to_string(j));
        // Each name at the end of its row, right of the picture.
        for (std::size_t n = 0; n < 9; ++n) {
            std::string line = without_trailing_blanks(lines[std::size_t(layout.legend[n].row)]);
            std::string name = program.name + std::to_string(n);
            ASSERT_GE(line.size(), name.size());
            // The blank in front is compared as well, so the name cannot run into what stands
            // before it: for "col 3" the last six characters must be " col 3".
            EXPECT_EQ(line.substr(line.size() - name.size() - 1), " " + name) << "row " << layout.legend[n].row;
        }
        // picture_mismatches() is given the screen and its size but no orientation, so it is asked
        // about the per-column picture alone.
        if (orientation == CurveOrientation::PerColumn) {
            EXPECT_EQ(picture_mismatches(screen, 100, 30), 0) << "labels never cover the picture";
        }
        tmux.send_keys("Enter");
    }
}

TEST(TerminalViewer, AnEightyColumnTerminalStillSaysTheTableLiesOnTheFrame)
{
    ScratchDir dir;
    // Nine rows of nine zeros make the 81 values that the bottom line must count.
    std::string zeros;
    for (int r = 0; r < 9; ++r)
        zeros += "00 00 00 00 00 00 00 00 00\n";
    dir.file("zero.txt", zeros);
    TmuxSession tmux("cd " + dir.path() + " && exec " + FUELCOLS_PATH + " zero.txt", 80, 24);
    ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return s.find("Enter: back") != std::string::npos; }))
        << tmux.capture();
    std::vector<std::string> lines = screen_lines(tmux.capture());
    ASSERT_GE(lines.size(), 24u);
    // This title has 72 characters. With "; 81 at or below 00, 0 at FF" it would have 100, too
    // many for 80 columns, so the counts are expected beside "Enter: back" instead.
    EXPECT_EQ(without_trailing_blanks(lines[0]), "fuelcols zero.txt: one curve per column, x = row 0 to 8; values 00 to 00");
    EXPECT_EQ(without_trailing_blanks(lines[23]), "Enter: back  81 at or below 00, 0 at FF");
    tmux.send_keys("Enter");
}

TEST(TerminalViewer, EnterTypedBeforeThePictureEndsTheWait)
{
    // The terminal answers its queries after the Enter is already waiting.
    ViewerPane pane({.before = "printf 'type now\\n'; until [ -e @DIR@/typed ]; do sleep 0.01; done;"});
    ASSERT_TRUE(pane.wait_for_text("type now"));
    pane.tmux().send_keys("Enter");
    // Creating the empty file ends the shell's waiting loop and lets the viewer start. It has to
    // come after the key, or the viewer might be running before Enter is typed.
    std::fclose(std::fopen(pane.path("typed").c_str(), "w"));
    // No key after the viewer started.
    pane.expect_restored("status=0");
}

TEST(TerminalViewer, EndingSignalsRestoreTheTerminalLikeCtrlC)
{
    // With by_key the signal comes from the terminal, which sends it to the whole foreground
    // group, bash included. Otherwise it goes to the viewer's process alone.
    struct EndCase {
        const char* name;
        int sig;
        bool by_key;
    };
    const EndCase cases[] = {{"Ctrl-C", SIGINT, true}, {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}};
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPane pane({.columns = 80, .rows = 30});
        ASSERT_TRUE(pane.tmux().wait_for_screen(has_braille)) << pane.tmux().capture();
        if (c.by_key)
            pane.tmux().send_keys("C-c");
        else
            kill(pane.viewer_pid(), c.sig);
        // A shell reports a process ended by a signal as 128 plus the signal's number: 130 for
        // SIGINT, 143 for SIGTERM, 129 for SIGHUP.
        pane.expect_restored("status=" + std::to_string(128 + c.sig));
    }
}

TEST(TerminalViewer, HangUpIgnoredAtStartStaysIgnored)
{
    // An ignored signal stays ignored across fork and exec, so the empty trap set in bash reaches
    // the viewer through sh.
    ViewerPane pane({.before = "trap '' HUP;"});
    ASSERT_TRUE(pane.tmux().wait_for_screen(has_braille)) << pane.tmux().capture();
    // The signal is sent ahead of Enter. Had it ended the viewer, the status would be 129 and not
    // the 0 expected below.
    kill(pane.viewer_pid(), SIGHUP);
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");
}

// Outside UTF-8 an 8-bit terminal takes 0x80 to 0x9F as controls: the file
// name's U+011B (C4 9B, 9B being CSI there) reaches it with 9B as '?'.
TEST(TerminalViewer, TitleOutsideUtf8SendsNoEightBitControl)
{
    ScratchDir dir;
    std::string map = dir.file("kennfeld-\xC4\x9B.txt", sample_map());
    // The braille form is forced, because in this locale the viewer otherwise prints its hint line
    // and no title. The sleep keeps the pane open after the viewer ends.
    TmuxSession tmux(std::string(FUELCOLS_PATH) + " '" + map + "'; sleep 60", 100, 30,
                     {{"LC_ALL=C", "MAPTOOLS_DISPLAY=terminal:braille"}, true});
    std::string output = dir.path() + "/output";
    tmux.pipe_output_to(output);
    tmux.start();
    // The wait and the checks use the recorded bytes, since the question is what was sent and not
    // how tmux shows it.
    ASSERT_TRUE(tmux.wait_for_screen([&](const std::string&) { return read_file(output).find("Enter: back") != std::string::npos; }))
        << tmux.capture();
    std::string sent = read_file(output);
    EXPECT_NE(sent.find("kennfeld-\xC4?.txt"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("kennfeld-\xC4\x9B"), std::string::npos);
    tmux.send_keys("Enter");
}

TEST(TerminalViewer, TerminalsThatCannotDrawGetOneHintLine)
{
    struct HintCase {
        const char* name;
        std::vector<std::string> env;
        bool queries; // the terminal is still asked what it draws
    };
    const HintCase cases[] = {
        {"TERM=dumb", {"TERM=dumb"}, false},
        {"TERM=linux", {"TERM=linux"}, false},
        {"TERM unset", {"TERM="}, false},
        {"LC_ALL=C", {"LC_ALL=C"}, true},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPane pane({.env = c.env});
        ASSERT_TRUE(pane.wait_for_text(HINT)) << pane.tmux().capture();
        EXPECT_EQ(pane.tmux().format("#{alternate_on}"), "0");
        pane.tmux().send_keys("Enter");
        pane.expect_restored("status=0");
        std::string output = pane.output();
        std::size_t hint = output.find(HINT);
        ASSERT_NE(hint, std::string::npos);
        EXPECT_EQ(output.find(HINT, hint + 1), std::string::npos) << "one hint";
        EXPECT_EQ(output.find(ENTER_SCREEN), std::string::npos);
        EXPECT_FALSE(has_braille(output));
        // Only the queries, which show nothing, go out where they are allowed.
        std::string escapes = output.substr(0, hint);
        // The comparison works both ways: under LC_ALL=C there must be an escape sequence before
        // the hint, and in the three TERM cases there must be none.
        EXPECT_EQ(escapes.find('\x1b') != std::string::npos, c.queries) << "escape sequences before the hint";
        EXPECT_EQ(output.find('\x1b', hint), std::string::npos) << "nothing after the hint";
    }
}

TEST(TerminalViewer, RedrawsAtTheNewSizeAfterAResize)
{
    ViewerPane pane;
    ASSERT_TRUE(pane.tmux().wait_for_screen(has_braille)) << pane.tmux().capture();
    pane.tmux().resize(60, 24);
    // Waiting for braille alone would be satisfied by the old 100 by 40 picture. Zero mismatches
    // at 60 by 24 needs the new one.
    ASSERT_TRUE(pane.tmux().wait_for_screen([](const std::string& screen) { return picture_mismatches(screen, 60, 24) == 0; }))
        << pane.tmux().capture();
    expect_picture(pane.tmux().capture(), 60, 24);
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");
}

TEST(TerminalViewer, SuspendRestoresAndContinueShowsThePictureAgain)
{
    PaneOptions options;
    options.columns = 90;
    options.rows = 30;
    // Ctrl-Z and fg need a shell with job control, which also prints the "Stopped" that the test
    // waits for.
    options.interactive = true;
    ViewerPane pane(options);
    ASSERT_TRUE(pane.tmux().wait_for_screen(has_braille)) << pane.tmux().capture();

    pane.tmux().send_keys("C-z");
    ASSERT_TRUE(pane.wait_for_text("Stopped")) << pane.tmux().capture();
    EXPECT_FALSE(has_braille(pane.tmux().capture()));
    EXPECT_EQ(pane.tmux().format("#{alternate_on} #{cursor_flag}"), "0 1");

    pane.tmux().send_keys("fg Enter");
    ASSERT_TRUE(pane.tmux().wait_for_screen([](const std::string& s) { return picture_mismatches(s, 90, 30) == 0; }))
        << pane.tmux().capture();
    // fg returns with the status of the viewer it resumed, so the echo typed by expect_restored()
    // reports the viewer's and not that of the stop.
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");
}

TEST(TerminalViewer, SuspendDuringASixelPictureClosesItAndContinueDrawsItWhole)
{
    PaneOptions options;
    options.env = {"MAPTOOLS_DISPLAY=terminal:sixel"};
    options.columns = 250;
    options.rows = 80;
    options.interactive = true;
    ViewerPane pane(options);
    // Stop as soon as the picture has begun.
    ASSERT_TRUE(pane.wait_for_output([](const std::string& out) { return out.find("\x1bP") != std::string::npos; }));
    pane.tmux().send_keys("C-z");
    ASSERT_TRUE(pane.wait_for_text("Stopped")) << pane.tmux().capture();
    EXPECT_EQ(pane.tmux().format("#{alternate_on} #{cursor_flag}"), "0 1");
    pane.tmux().send_keys("fg Enter");
    ASSERT_TRUE(pane.wait_for_output([](const std::string& out) {
        // Until the leave sequence has arrived the inner find gives npos, and a search from npos
        // finds nothing, so the first picture cannot satisfy this wait.
        std::size_t again = out.find(ENTER_SCREEN, out.find(LEAVE_SCREEN));
        return again != std::string::npos && !between(out, "\x1bP", "\x1b\\", again).empty();
    }));
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");

    std::string out = pane.output();
    std::size_t left = out.find(LEAVE_SCREEN);
    std::size_t again = out.find(ENTER_SCREEN, left);
    ASSERT_NE(again, std::string::npos);
    // Before the screen was given back, the picture begun was closed.
    std::string first = out.substr(0, left);
    std::size_t begun = first.find("\x1bP");
    ASSERT_NE(begun, std::string::npos);
    EXPECT_NE(first.find("\x1b\\", begun), std::string::npos) << "the string terminator came before leaving";
    // Nothing of it reached the shell's screen.
    std::string stopped = out.substr(left, again - left);
    EXPECT_EQ(stopped.find("\x1bP"), std::string::npos);
    // A sixel picture's raster attributes begin with a double quote and the pixel aspect ratio,
    // here 1;1. Finding them would mean picture data without its introducer on the shell's screen;
    // the size limit below catches a longer run of such data.
    EXPECT_EQ(stopped.find("\"1;1;"), std::string::npos);
    EXPECT_LT(stopped.size(), 1000u) << "only the shell's lines";
    // After fg, one picture, whole.
    std::string after = out.substr(again);
    std::string sixel = between(after, "\x1bP", "\x1b\\");
    EXPECT_EQ(after.find("\x1bP", after.find("\x1bP") + 1), std::string::npos) << "one picture";
    DecodedSixel decoded = decode_sixel(sixel, sample_screen());
    ASSERT_TRUE(decoded.decoded);
    // The same 4 to 3 shape as in the forced sixel test: 750 * 4 / 3 = 1000.
    EXPECT_EQ(decoded.width, 1000);
    EXPECT_EQ(decoded.height, 750);
    EXPECT_EQ(decoded.mismatches, 0);
}

TEST(TerminalViewer, ViewerThatCannotAllocateStillRestoresTheTerminal)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit here allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The two conditions are nested because a preprocessor without __has_feature cannot parse a
    // use of it, even behind a defined() in the same line.
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit here allows";
#endif
#endif
    // Address-space limits from too small to start through enough to draw: somewhere
    // between, the picture's allocation fails while the picture screen is up.
    PaneOptions options;
    options.env = {"MAPTOOLS_DISPLAY=terminal:sixel"};
    // This makes 121 runs, from 4000 to 16000 in steps of 100, in the KiB that bash's ulimit -v
    // counts. Each run has a subshell, so its limit does not stay with bash, and reads /dev/null,
    // so it gets end of input instead of waiting for a key. The exit statuses are gathered in s
    // and printed on one line.
    options.before = "s=; for v in \\$(seq 4000 100 16000); do (ulimit -v \\$v; exec " + std::string(FUELCOLS_PATH) +
                     " @MAP@ < /dev/null 2>/dev/null); s=\\\"\\$s \\$?\\\"; done; echo statuses=\\$s;";
    ViewerPane pane(options);
    // The last viewer, after the runs, waits for Enter.
    ASSERT_TRUE(pane.wait_for_output([](const std::string& out) { return out.find("before the picture") != std::string::npos; }));
    pane.tmux().send_keys("Enter");
    pane.expect_restored("status=0");
    std::string out = pane.output();
    std::string statuses = out.substr(out.find("statuses="));
    statuses = statuses.substr(0, statuses.find('\n'));
    // 134 is 128 + 6, SIGABRT: an allocation failure that nobody catches ends in std::terminate
    // and abort. The blank in front makes the match begin at the start of a number.
    EXPECT_NE(statuses.find(" 134"), std::string::npos) << "some run ended by a failed allocation: " << statuses;
    int entered = 0, left = 0;
    for (std::size_t at = out.find(ENTER_SCREEN); at != std::string::npos; at = out.find(ENTER_SCREEN, at + 1))
        ++entered;
    for (std::size_t at = out.find(LEAVE_SCREEN); at != std::string::npos; at = out.find(LEAVE_SCREEN, at + 1))
        ++left;
    // The last viewer, which has no limit, accounts for one entry. More than one shows that a
    // limited run also got as far as taking the screen, so the comparison below covers such runs.
    EXPECT_GT(entered, 1);
    EXPECT_EQ(left, entered) << "every run that took the screen gave it back";
}

TEST(TerminalViewer, FailuresWriteNothingButTheMessage)
{
    // A map without data makes the viewer end by itself, so no key is sent before the status is
    // awaited.
    ViewerPane pane({.program = FUELROWS_PATH, .map = "only a heading\n", .columns = 80, .rows = 24});
    pane.expect_restored("status=2");
    EXPECT_NE(pane.tmux().capture().find("Could not locate all fuel data in input file: No such file or directory"),
              std::string::npos);
    // Even the queries would contain ESC, so the map must be read and refused before the terminal
    // is asked anything.
    EXPECT_EQ(pane.output().find('\x1b'), std::string::npos) << "no escape sequence reached the terminal";
}

TEST(TerminalViewer, ForcedSixelReachesTheTerminalWhole)
{
    std::string output = recorded_picture("terminal:sixel");
    std::string sixel = between(output, "\x1bP", "\x1b\\");
    ASSERT_FALSE(sixel.empty());
    DecodedSixel decoded = decode_sixel(sixel, sample_screen());
    ASSERT_TRUE(decoded.decoded);
    // The size follows the cell size tmux reports; the shape is the monitor's.
    EXPECT_GE(decoded.height, 200);
    // The division is of integers and rounds down, so a height that is not a multiple of 3 gives
    // the next lower whole width.
    EXPECT_EQ(decoded.width, decoded.height * 4 / 3);
    EXPECT_EQ(decoded.mismatches, 0);
    EXPECT_NE(output.rfind(LEAVE_SCREEN), std::string::npos) << "left the alternate screen";
}

TEST(TerminalViewer, ForcedKittyImageIsDeletedOnLeaving)
{
    std::string output = recorded_picture("terminal:kitty");
    EXPECT_EQ(framed_png_mismatches(kitty_png(output), sample_screen()), 0);
    // The last occurrence of each is compared, so earlier deletions, if there are any, do not
    // matter: an image must not outlive the picture screen.
    std::size_t last_delete = output.rfind(KITTY_DELETE_IMAGES);
    std::size_t leave = output.rfind(LEAVE_SCREEN);
    ASSERT_NE(last_delete, std::string::npos);
    ASSERT_NE(leave, std::string::npos);
    EXPECT_LT(last_delete, leave) << "the image goes before the screen is given back";
}

TEST(TerminalViewer, ColourSixelAndKittyPicturesShowTheSixteenColourScreen)
{
    // One reference screen serves both forms. The viewer is asked for it with "16" in place of the
    // "2" that recorded_picture() uses by default.
    GraphicsSurface screen = sample_colour_screen();
    {
        std::string sixel = between(recorded_picture("terminal:sixel", "16"), "\x1bP", "\x1b\\");
        DecodedSixel decoded = decode_sixel(sixel, screen);
        ASSERT_TRUE(decoded.decoded);
        EXPECT_GE(decoded.height, 200);
        EXPECT_EQ(decoded.mismatches, 0);
    }
    EXPECT_EQ(framed_png_mismatches(kitty_png(recorded_picture("terminal:kitty", "16")), screen), 0);
}
