// Runs the built mapedit: failures at start, and the editor in a real
// terminal under tmux, its keys and the file it saves.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"
#include "tmux_session.h"

namespace {

// Headings, notes after rows, lower case, 0x and a glued pair: all of it
// must survive a save byte for byte.
std::string sample_map()
{
    std::string text = "Made-up map for the editor tests\r\n\r\nTiming\r\n";
    // The value at row r, column c is 0x10 + r + c, so a test can work out what a cell holds: row
    // 1, column 2 is 0x13. The first column is printed in lower case, which shows from row 10 on
    // (1a to 1d).
    for (int r = 0; r < 14; ++r) {
        char row[96];
        std::snprintf(row, sizeof row, "%02x 0x%02X %02X%02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X  ; row %d\r\n",
                      0x10 + r, 0x11 + r, 0x12 + r, 0x13 + r, 0x14 + r, 0x15 + r, 0x16 + r, 0x17 + r, 0x18 + r,
                      0x19 + r, 0x1A + r, 0x1B + r, 0x1C + r, 0x1D + r, 0x1E + r, r);
        text += row;
    }
    // The timing rows end in CR LF and the fuel part in a bare LF, so a save that settles on one
    // line ending would change bytes and fail the comparisons.
    text += "\nFuel\n";
    for (int r = 0; r < 9; ++r) {
        char row[64];
        // Fuel values are 0x40 + r + 8 * c: one more per row, eight more per column. The top left
        // cell is 40, which GraphDrawsSignedValuesAsTheirBytes looks for when it swaps in another
        // value.
        std::snprintf(row, sizeof row, "%02X %02X %02X %02X %02X %02X %02X %02X %02X\n", 0x40 + r, 0x48 + r,
                      0x50 + r, 0x58 + r, 0x60 + r, 0x68 + r, 0x70 + r, 0x78 + r, 0x80 + r);
        text += row;
    }
    // The file ends without a newline, and text follows the 0x1A byte, so a save has to carry over
    // what comes after the tables too. The space after \x1A ends the hex escape; a letter from a
    // to f there would be read as part of it.
    return text + "; end\n\x1A after the end";
}

bool has(const std::string& screen, const std::string& text)
{
    return screen.find(text) != std::string::npos;
}

// ASSERT_TRUE returns from this helper only. After a timeout the calling test is marked as failed
// but goes on with its next line, so later failures in the same test may just follow from the
// first one.
void wait_for(const TmuxSession& tmux, const std::string& text)
{
    ASSERT_TRUE(tmux.wait_for_screen([&](const std::string& s) { return has(s, text); })) << "waiting for \"" << text
                                                                                            << "\"\n" << tmux.capture();
}

// The editor has ended with status, and the terminal is as it was before it
// (the shell wrote its settings into the files before and after).
void expect_terminal_restored(const TmuxSession& tmux, const ScratchDir& dir, const std::string& status)
{
    // The shell echoes the status first and runs stty after it, so seeing the status does not yet
    // mean that the after file is written.
    wait_for(tmux, "status=");
    // The shell's redirection creates the file empty before stty writes to it, so the wait is for
    // content and not for the file to exist.
    ASSERT_TRUE(tmux.wait_for_screen([&](const std::string&) { return !read_file(dir.path() + "/after").empty(); }));
    std::string screen = tmux.capture();
    // This line was printed on the normal screen before the editor started. It can be seen again
    // only once the terminal has left the alternate screen.
    EXPECT_TRUE(has(screen, "before the editor")) << screen;
    // A substring match: pass the whole number, since status=1 would also be found in status=130.
    EXPECT_TRUE(has(screen, status)) << screen;
    EXPECT_FALSE(has(screen, "Timing table")) << screen;
    // The normal screen is showing and the cursor is visible.
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag}"), "0 1");
    EXPECT_EQ(read_file(dir.path() + "/after"), read_file(dir.path() + "/before")) << "terminal settings";
}

// The editor in a pane; the shell around it reports how it ended and keeps
// the pane open. before runs in that shell first.
class EditorPane {
public:
    // The outer bash traps INT with a command, so Ctrl-C, which reaches the whole foreground
    // group, does not end it; a trapped signal goes back to its default in child processes, so the
    // editor still gets it. The inner sh writes its own process id and then becomes the editor
    // through exec, which keeps that id. The backslashes hold back $$ and $? until the right shell
    // expands them. The text in before must end with a semicolon, because stty -g follows it
    // directly.
    EditorPane(const ScratchDir& dir, const std::string& arguments, int columns, int rows,
               const std::string& before = "")
        : dir_(dir),
          tmux_("bash -c \"trap true INT; " + before + " stty -g > " + path("before") +
                    "; printf 'before the editor\\n'; sh -c 'echo \\$\\$ > " + path("pid") + "; exec " + MAPEDIT_PATH +
                    " " + arguments + "'; echo status=\\$?; stty -g > " + path("after") + "; sleep 60\"",
                columns, rows)
    {
    }

    const TmuxSession& tmux() const { return tmux_; }

    // The id is written before the exec, so a signal sent at once could arrive before the editor
    // has set itself up. Callers first wait for the editor's screen.
    pid_t pid() const
    {
        // EXPECT and not ASSERT, since an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(tmux_.wait_for_screen([&](const std::string&) { return !read_file(path("pid")).empty(); }));
        return static_cast<pid_t>(std::atoi(read_file(path("pid")).c_str()));
    }

    void expect_restored(const std::string& status) const { expect_terminal_restored(tmux_, dir_, status); }

private:
    std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

    // Must stay declared before tmux_: members are initialised in this order, and the command for
    // tmux_ is built with path(), which reads dir_. It is a reference, so the ScratchDir has to
    // outlive the pane.
    const ScratchDir& dir_;
    TmuxSession tmux_;
};

// The line of the screen that shows row r of the timing grid.
std::string timing_line(const std::string& screen, int r)
{
    // Two screen lines stand above the grid, so row 0 is the third line. The loop steps past 2 + r
    // newlines, and the screen passed in must have at least that many.
    std::size_t pos = 0;
    for (int line = 0; line < 2 + r; ++line)
        pos = screen.find('\n', pos) + 1;
    return screen.substr(pos, screen.find('\n', pos) - pos);
}

TEST(MapeditProgram, FailuresAtStartAreTheSuitesMessages)
{
    ScratchDir dir;
    // One row of 15 values, far less than the tables need.
    std::string incomplete = dir.file("short.txt", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E\r\n");
    std::string map = dir.file("map.txt", sample_map());
    // The blank line in front means that an image has to be recognised even when its first record
    // is not at the start of the file. The record is valid: 0x10 for the count plus 0x78 for the
    // data 00 to 0F is 0x88, and 0x100 - 0x88 gives the checksum 78.
    std::string image = dir.file("stock.hex", "\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n");
    // Kept in a variable of its own because the cases below hold only a pointer into it, which has
    // to stay valid until the loop is done.
    std::string image_message = image + " is an Intel HEX image, not a map text file; to edit its tables, write them "
                                        "with mapdump " + image + " > map.txt and edit map.txt: \r\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // The two image cases show that the first file is refused as an image whether or not a good
    // map follows it. A null message means that only the status and the empty standard output are
    // checked.
    const Case cases[] = {
        {{}, 22, "Format is MAPEDIT TextFile [ReferenceFile]: Invalid argument\r\n"},
        {{map, map, map}, 22, "Format is MAPEDIT TextFile [ReferenceFile]: Invalid argument\r\n"},
        {{dir.path() + "/missing.txt"}, 2, "Could not open input text file: No such file or directory\r\n"},
        {{incomplete}, 23, "Could not locate all timing and fuel data in text file: \r\n"},
        {{image}, 23, image_message.c_str()},
        {{image, map}, 23, image_message.c_str()},
        {{map, dir.path() + "/missing.hex"}, 2, "Could not open input file (the reference): No such file or directory\r\n"},
        {{map, incomplete}, 23, nullptr}, // a reference needs one whole table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mapedit with " << c.args.size() << " arguments");
        ProgramRun run = run_program(MAPEDIT_PATH, c.args);
        EXPECT_EQ(run.status, c.status);
        if (c.message) {
            EXPECT_EQ(run.err, c.message);
        }
        EXPECT_EQ(run.out, "");
    }
}

TEST(MapeditProgram, WithoutATerminalItSaysSo)
{
    ScratchDir dir;
    // setsid puts the editor in a new session, which has no controlling terminal. With -w it waits
    // for the editor and passes on its exit status.
    ProgramRun run = run_program("/usr/bin/setsid", {"-w", MAPEDIT_PATH, dir.file("map.txt", sample_map())});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(has(run.err, "Could not start the terminal")) << run.err;
}

TEST(MapeditTerminal, TerminalsThatCannotPlaceTheCursorAreRefused)
{
    struct TermCase {
        const char* term;
        const char* why;
    };
    const TermCase cases[] = {
        {"TERM=dumb", "TERM names a terminal that cannot place the cursor"},
        {"TERM=no-such-terminal", "TERM names no known terminal"},
    };
    for (const TermCase& c : cases) {
        SCOPED_TRACE(c.term);
        ScratchDir dir;
        std::string map = dir.file("map.txt", sample_map());
        // curses keeps what a newterm that failed allocated; the program ends at once.
        TmuxSession tmux(std::string(MAPEDIT_PATH) + " " + map + "; echo status=$?; sleep 60", 100, 24,
                         {{c.term, "ASAN_OPTIONS=detect_leaks=0"}});
        wait_for(tmux, "status=25");
        EXPECT_TRUE(has(tmux.capture(), std::string("Could not start the terminal, ") + c.why)) << tmux.capture();
        // The refusal comes without leaving the terminal on the alternate screen, so the message
        // stays readable where the shell prints.
        EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
    }
}

TEST(MapeditTerminal, EditSelectUndoSaveQuitKeepsEveryOtherByte)
{
    ScratchDir dir;
    std::string original = sample_map();
    std::string map = dir.file("map.txt", original);
    EditorPane pane(dir, map, 100, 30);
    const TmuxSession& tmux = pane.tmux();
    // The address in the status line is 0x0C1A + 15 * row + column. The next wait checks it away
    // from the origin: row 1, column 2 is 0x0C1A + 0x11 = 0x0C2B.
    wait_for(tmux, "Timing row 0 col 0  0x0C1A  10 = 16");

    tmux.send_keys("Right Right Down 3 f");
    wait_for(tmux, "Timing row 1 col 2  0x0C2B  3F = 63  opened 13");
    // The rectangle from (1, 2) to (2, 3), less 0A, then undone.
    tmux.send_keys("v Right Down o - 0 A Enter");
    wait_for(tmux, "4 cells changed");
    // Row 2 held 12 13 14 15 16. Taking 0A from columns 2 and 3 gives 0A and 0B, and the
    // neighbours 13 and 16 stay, which shows where the rectangle ends.
    EXPECT_TRUE(has(timing_line(tmux.capture(), 2), " 12 13 0A 0B 16 ")) << tmux.capture();
    // Undo, redo and undo again leave the 3F typed before as the one change, and the operation on
    // four cells counts as a single step.
    tmux.send_keys("u");
    wait_for(tmux, "Undone: 4 cells");
    tmux.send_keys("C-r");
    wait_for(tmux, "Redone: 4 cells");
    tmux.send_keys("u");
    wait_for(tmux, "Undone: 4 cells");
    tmux.send_keys("Escape w");
    wait_for(tmux, "Saved");
    tmux.send_keys("q");
    pane.expect_restored("status=0");

    std::string expected = original;
    // The first two values, with their spaces, take 8 characters, so offset 8 is the value in
    // column 2. The replacement is as long as the old text, so the rest of the file has to match
    // the original byte for byte, notes and line endings included.
    std::string second_row = "11 0x12 1314 ";
    expected.replace(expected.find(second_row) + 8, 2, "3F"); // the glued pair's first half
    EXPECT_EQ(read_file(map), expected);
}

TEST(MapeditTerminal, QuittingWithUnsavedChangesAsks)
{
    ScratchDir dir;
    std::string original = sample_map();
    std::string map = dir.file("map.txt", original);
    EditorPane pane(dir, map, 90, 28);
    const TmuxSession& tmux = pane.tmux();
    wait_for(tmux, "Timing row 0 col 0");
    tmux.send_keys("7 e q");
    wait_for(tmux, "Quit without saving?");
    // Answering n must leave the editor running, which the second q then proves by being taken as
    // a key again.
    tmux.send_keys("n");
    wait_for(tmux, "Not quit");
    tmux.send_keys("q y");
    pane.expect_restored("status=0");
    EXPECT_EQ(read_file(map), original);
}

TEST(MapeditTerminal, ResizeMovesTheGraphBeside)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    EditorPane pane(dir, map, 80, 24);
    const TmuxSession& tmux = pane.tmux();
    wait_for(tmux, "Timing row 0 col 0");
    // Takes a new capture on each call, which is why the wait below can ignore the screen it is
    // handed.
    auto first_line = [&] { std::string s = tmux.capture(); return s.substr(0, s.find('\n')); };
    EXPECT_FALSE(has(first_line(), "Timing row 0 (x: column)  column 0 (x: row)")) << "below the grids at 80 columns";
    tmux.resize(200, 50);
    ASSERT_TRUE(tmux.wait_for_screen([&](const std::string&) { return has(first_line(), "Timing row 0 (x: column)  column 0 (x: row)"); }))
        << tmux.capture();
    tmux.resize(60, 12);
    wait_for(tmux, "The window is too small");
    // Nothing was edited, so q ends the editor without a question even in a window too small to
    // draw.
    tmux.send_keys("q");
    pane.expect_restored("status=0");
}

// After a resize or a split the screen is what a fresh start at the new size
// shows with the same cursor, whichever way the window changed.
TEST(MapeditTerminal, AResizeOrASplitShowsWhatAFreshStartShows)
{
    struct Case {
        const char* name;
        int columns, rows;
        int to_columns, to_rows; // 0: a split
        bool beside;
    };
    const Case cases[] = {
        {"shorter and narrower", 200, 60, 80, 24, false},
        {"larger", 80, 24, 200, 60, false},
        {"shorter only", 100, 40, 100, 26, false},
        {"too small, then back", 100, 40, 60, 12, false},
        {"split below", 200, 60, 0, 0, false},
        {"split beside", 200, 60, 0, 0, true},
    };
    ScratchDir dir;
    std::string original = sample_map();
    std::string map = dir.file("map.txt", original);
    // The reference has FF at timing row 3, column 3, so the screens compared also hold a mark for
    // a differing cell.
    std::string reference = original;
    reference.replace(reference.find("13 0x14 1516 17"), 15, "13 0x14 15FF 17");
    std::string arguments = map + " " + dir.file("reference.txt", reference);
    // Moves to timing row 2, column 3, types 42 there, changes to the fuel table and goes down a
    // row. The screen then depends on an edit, the cursor and the chosen table, and a redraw that
    // loses one of them shows up.
    const std::string keys = "Down Down Right Right Right 4 2 Tab Down";
    // Asks for two texts from different parts of the screen, so that a half-drawn one is less
    // likely to be taken as ready.
    auto ready = [](const std::string& s) { return has(s, "Fuel row 1 col 0") && has(s, "? help"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorPane pane(dir, arguments, c.columns, c.rows);
        const TmuxSession& tmux = pane.tmux();
        wait_for(tmux, "Timing row 0 col 0");
        tmux.send_keys(keys);
        ASSERT_TRUE(tmux.wait_for_screen(ready)) << tmux.capture();
        if (c.to_columns == 0) {
            tmux.split(c.beside);
        } else {
            tmux.resize(c.to_columns, c.to_rows);
            // Only the 60 by 12 case gets here. The window goes back to its first size, so the
            // comparison is made there and shows that nothing of the message is left behind.
            if (c.to_rows < 17) {
                wait_for(tmux, "too small");
                tmux.resize(c.columns, c.rows);
            }
        }
        // The size is read back from tmux, because with a split it is tmux that decides how many
        // columns and rows the pane keeps.
        int columns = 0, rows = 0;
        std::sscanf(tmux.format("#{pane_width} #{pane_height}").c_str(), "%d %d", &columns, &rows);
        // Runs on the same files as the first editor. That works because the 42 typed in both is
        // never saved, so each starts from the same map.
        EditorPane fresh(dir, arguments, columns, rows);
        wait_for(fresh.tmux(), rows < 17 ? "too small" : "row 0 col 0");
        fresh.tmux().send_keys(keys);
        ASSERT_TRUE(fresh.tmux().wait_for_screen(ready)) << fresh.tmux().capture();
        std::string expected = fresh.tmux().capture();
        // Compares the whole screen and not a few texts, so cells left over from the old size
        // count as a failure.
        EXPECT_TRUE(tmux.wait_for_screen([&](const std::string& s) { return s == expected; }))
            << columns << " by " << rows << ", after:\n" << tmux.capture() << "\nfresh:\n" << expected;
        // A forced repaint must give the same picture. A difference only here would mean that the
        // editor's idea of the screen and the terminal's had drifted apart.
        tmux.send_keys("C-l");
        EXPECT_TRUE(tmux.wait_for_screen([&](const std::string& s) { return s == expected; })) << "after Ctrl-L";
        tmux.send_keys("q y");
        pane.expect_restored("status=0");
        fresh.tmux().send_keys("q y");
    }
}

// Flow control is off while the editor runs: Ctrl-S saves and the screen
// goes on showing keys; Ctrl-Q quits; the settings are restored after.
TEST(MapeditTerminal, CtrlSAndCtrlQReachTheEditor)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    // These settings are made before stty -g records the terminal, so the before file has flow
    // control on and expect_restored checks that the editor turned it on again.
    EditorPane pane(dir, map, 100, 30, "stty ixon ixoff;");
    const TmuxSession& tmux = pane.tmux();
    wait_for(tmux, "Timing row 0 col 0");
    tmux.send_keys("C-s");
    wait_for(tmux, "Nothing to save");
    tmux.send_keys("4 2 C-s");
    wait_for(tmux, "Saved");
    // Had the terminal taken Ctrl-S as a stop, output would be frozen and the new row would not
    // appear.
    tmux.send_keys("Down");
    wait_for(tmux, "Timing row 1 col 0");
    tmux.send_keys("C-q");
    pane.expect_restored("status=0");
    EXPECT_NE(read_file(map).find("Timing\r\n42 0x11"), std::string::npos) << read_file(map);
}

// Through a real terminal: a bracketed paste is values and never keys, mouse
// reports move and select, a copy reaches the clipboard, W writes what
// mapmerge would.
TEST(MapeditTerminal, PasteMouseClipboardAndImage)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    // A base image of zeros.
    std::string empty_image;
    for (int address = 0; address < 4096; address += 16) {
        char record[64];
        // The checksum is the two's complement of the byte sum; the type and data bytes are zero
        // and add nothing. At 0x0C10 the sum is 0x10 + 0x0C + 0x10 = 0x2C, giving D4. At 0x00F0 it
        // is exactly 0x100, and the outer remainder turns 0x100 into 00, which keeps the field at
        // two digits.
        int sum = 16 + (address >> 8) + (address & 0xFF);
        std::snprintf(record, sizeof record, ":10%04X00%s%02X\r\n", address, std::string(32, '0').c_str(),
                      (0x100 - sum % 0x100) % 0x100);
        empty_image += record;
    }
    empty_image += ":00000001FF\r\n";
    std::string base = dir.file("stock.hex", empty_image);
    EditorPane pane(dir, map + " " + base, 100, 30);
    const TmuxSession& tmux = pane.tmux();
    // With this on, tmux puts text that a program in the pane sends to the clipboard into a paste
    // buffer, where show-buffer can read it further down.
    tmux.command("set-option -s set-clipboard on");
    wait_for(tmux, "Timing row 0 col 0");

    // q and w in a paste are no keys: the paste is refused whole.
    tmux.command("set-buffer -b p " + std::string("'01 02\tq\nw 03'"));
    // With -p tmux puts the bracketed paste codes around the text if the program has asked for
    // them, which is how the editor can tell it from typed keys.
    tmux.command("paste-buffer -p -b p -t view");
    wait_for(tmux, "Paste refused");
    // Spaces and tabs both separate values, and the second line is one value short. The block is
    // still 2 by 3, but five cells change.
    tmux.command("set-buffer -b p " + std::string("'A1 A2\tA3\r\nA4 A5'"));
    tmux.command("paste-buffer -p -b p -t view");
    wait_for(tmux, "Pasted 2 by 3: 5 cells changed");
    // The base is all zeros, so the untouched 13 in column 3 differs from it as well and has its
    // own mark after A3.
    EXPECT_TRUE(has(timing_line(tmux.capture(), 0), " 0*A1*A2*A3*")) << tmux.capture();

    // A click on timing cell (3, 4), then a drag to (4, 6); X10 reports count from 1, plus 32.
    auto report = [&](int button, int column, int row) {
        char hex[64];
        // A report is ESC [ M and three bytes. Columns and rows are passed in counted from 0, so
        // 33 is the offset of 32 plus one: column 15, row 5 is sent as 30 26.
        std::snprintf(hex, sizeof hex, "1b 5b 4d %02x %02x %02x", 32 + button, 33 + column, 33 + row);
        tmux.send_keys(std::string("-H ") + hex);
    };
    // A cell is three characters wide after a two-character row label, and the 1 steps over the
    // mark to the first digit: 2 + 12 + 1 is column 15.
    report(0, 2 + 3 * 4 + 1, 2 + 3);
    report(3, 2 + 3 * 4 + 1, 2 + 3);
    wait_for(tmux, "Timing row 3 col 4");
    report(0, 2 + 3 * 4 + 1, 2 + 3);
    // Button 32 is the motion flag added to button 0, a move with the left button held. In this
    // encoding 3 is a release and does not say of which button.
    report(32, 2 + 3 * 6 + 1, 2 + 4);
    report(3, 2 + 3 * 6 + 1, 2 + 4);
    wait_for(tmux, "Timing row 4 col 6  0x0C5C  1A = 26  opened 1A  ref 00 +1A  sel 2x3");
    tmux.send_keys("y");
    wait_for(tmux, "Copied 2 by 3");
    // The copy goes through the terminal, so it can arrive after the editor's own message. The
    // buffer named p does not end the wait early, since show-buffer without a name takes the
    // newest automatically named one.
    ASSERT_TRUE(tmux.wait_for_screen([&](const std::string&) { return !tmux.command("show-buffer").empty(); }));
    EXPECT_EQ(tmux.command("show-buffer"), "17\t18\t19\n18\t19\t1A\n");

    tmux.send_keys("W");
    wait_for(tmux, "write the image to (Enter:");
    // Cuts the nine characters of stock.hex and spells the same path with an extra /./ in it, so
    // comparing the two names as text would not catch that this is the base. With -l the text is
    // typed literally, which is why Enter is sent on its own.
    tmux.send_keys("-l " + base.substr(0, base.size() - 9) + "/./stock.hex");
    tmux.send_keys("Enter");
    wait_for(tmux, "is the base image");
    // An empty answer takes the suggested name, which is map.hex beside the map, as the comparison
    // below shows.
    tmux.send_keys("W Enter");
    wait_for(tmux, "Wrote");
    tmux.send_keys("q");
    pane.expect_restored("status=0");
    // Run after the editor has ended, on the files as they are on disk. Its standard output has to
    // equal the image from W byte for byte.
    ProgramRun merged = run_program(MAPMERGE_PATH, {base, map});
    EXPECT_EQ(merged.status, 0);
    EXPECT_EQ(read_file(dir.path() + "/map.hex"), merged.out);
    EXPECT_EQ(read_file(base), empty_image) << "the base stays as it was";
}

TEST(MapeditTerminal, CompareViewMarksTheCellsThatDiffer)
{
    ScratchDir dir;
    std::string original = sample_map();
    std::string map = dir.file("map.txt", original);
    std::string changed = original;
    changed.replace(changed.find("13 0x14 1516 17"), 15, "13 0x14 15FF 17"); // timing row 3, column 3
    std::string reference = dir.file("reference.txt", changed);
    EditorPane pane(dir, map + " " + reference, 100, 30);
    const TmuxSession& tmux = pane.tmux();
    wait_for(tmux, "ref 10 +00");
    std::string screen = tmux.capture();
    // Counts over the whole screen, so a star anywhere outside the one differing cell fails the
    // test too.
    int marks = 0;
    for (char ch : screen)
        marks += ch == '*';
    EXPECT_EQ(marks, 1) << screen;
    // Cell 3 begins at 2 + 3 * 3 = 11: the mark, then the two digits.
    EXPECT_EQ(timing_line(screen, 3).substr(2 + 3 * 3, 3), "*16") << screen;
    tmux.send_keys("n");
    // The difference is the cell less the reference with its sign: 0x16 - 0xFF is 22 - 255 = -233,
    // shown as -E9.
    wait_for(tmux, "Timing row 3 col 3  0x0C4A  16 = 22  opened 16  ref FF -E9");
    // Typing the reference's own value makes the cell equal to it, and the mark has to go without
    // a save.
    tmux.send_keys("f f");
    ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return !has(s, "*"); })) << tmux.capture();
    tmux.send_keys("q y");
    pane.expect_restored("status=0");
}

// A signed value is drawn as the byte the image gets, as the grid shows it:
// -1 and FF give one picture, and a map is no different from itself.
TEST(MapeditTerminal, GraphDrawsSignedValuesAsTheirBytes)
{
    ScratchDir dir;
    std::string original = sample_map();
    std::string signed_map = original, byte_map = original;
    // The old and new texts are both 9 characters, so the two maps differ in nothing but how this
    // one cell is written.
    signed_map.replace(signed_map.find("\nFuel\n40 "), 9, "\nFuel\n-1 ");
    byte_map.replace(byte_map.find("\nFuel\n40 "), 9, "\nFuel\nFF ");
    // The fuel table's screen, less its status line; the same file name each time.
    auto fuel_screen = [&](const std::string& text, bool compared) {
        std::string map = dir.file("map.txt", text);
        // When compared, the map is its own reference, so a -1 taken as a number on one side and
        // as a byte on the other would show up as a difference.
        EditorPane pane(dir, compared ? map + " " + map : map, 100, 30);
        const TmuxSession& tmux = pane.tmux();
        tmux.send_keys("Tab");
        wait_for(tmux, "Fuel row 0 col 0  0x0EB8  FF = 255  opened FF");
        std::string screen = tmux.capture();
        tmux.send_keys("q");
        pane.expect_restored("status=0");
        return screen.substr(0, screen.rfind("Fuel row 0 col 0"));
    };
    EXPECT_EQ(fuel_screen(signed_map, false), fuel_screen(byte_map, false));
    EXPECT_EQ(fuel_screen(signed_map, true), fuel_screen(byte_map, true));
}

// The sample map with timing row 0, column 0 set to 7E: what the keys "7 e" leave unsaved.
std::string sample_with_7e()
{
    std::string text = sample_map();
    // The CR LF in the search ties the match to the start of a line, and + 2 steps over it to the
    // digits. The typed e is expected in the file as a capital E.
    text.replace(text.find("\r\n10 ") + 2, 2, "7E");
    return text;
}

// Every way the editor ends unasked keeps the unsaved edit in the recovery
// file beside the map, says where, and ends with a status that is no success.
TEST(MapeditTerminal, EveryEndingSignalRestoresTheTerminalAndKeepsTheEdits)
{
    struct EndCase {
        const char* name;
        int sig;
        bool by_key;
    };
    const EndCase cases[] = {
        {"Ctrl-C", SIGINT, true}, {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false},
        {"SIGSEGV", SIGSEGV, false}, {"SIGABRT", SIGABRT, false},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that the recovery file of one is not offered when the
        // editor starts in the next.
        ScratchDir dir;
        std::string map = dir.file("map.txt", sample_map());
        EditorPane pane(dir, map, 120, 28);
        wait_for(pane.tmux(), "Timing row 0 col 0");
        pane.tmux().send_keys("7 e");
        wait_for(pane.tmux(), "[modified]");
        // The key goes through the terminal and reaches the shell around the editor as well, as it
        // would for a user. The other signals are sent to the editor's process alone.
        if (c.by_key)
            pane.tmux().send_keys("C-c");
        else
            kill(pane.pid(), c.sig);
        // A shell reports an end by signal n as 128 + n: 130 for Ctrl-C, 143 for SIGTERM.
        pane.expect_restored("status=" + std::to_string(128 + c.sig));
        EXPECT_TRUE(has(pane.tmux().capture(), "Ended by a signal; the unsaved changes are in " + map + ".mapedit-recovery"))
            << pane.tmux().capture();
        EXPECT_EQ(read_file(map), sample_map()) << "nothing is saved";
        EXPECT_EQ(read_file(map + ".mapedit-recovery"), sample_with_7e());
    }
}

TEST(MapeditTerminal, WithNothingUnsavedASignalLeavesNoRecoveryFile)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    EditorPane pane(dir, map, 100, 28);
    wait_for(pane.tmux(), "Timing row 0 col 0");
    // The undo brings the cell back to what the file holds, so there is nothing left to keep.
    pane.tmux().send_keys("7 e u");
    wait_for(pane.tmux(), "Undone");
    kill(pane.pid(), SIGTERM);
    pane.expect_restored("status=" + std::to_string(128 + SIGTERM));
    // The whole directory is compared, so a stray temporary file would fail this as well as a
    // recovery file.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string> {"after", "before", "map.txt", "pid"}));
}

// Closed with the hang-up ignored (nohup), the editor sees the terminal gone:
// the edits are kept there too, and the status says it was no success.
TEST(MapeditTerminal, ClosingTheTerminalWithHangUpIgnoredKeepsTheEdits)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    std::string status = dir.path() + "/status";
    // An ignored signal stays ignored in child processes, so the hang-up ends neither bash nor the
    // editor. Messages and status go to files because there will be no screen left to read them
    // from.
    TmuxSession tmux("bash -c \"trap '' HUP; " + std::string(MAPEDIT_PATH) + " " + map + " 2> " + dir.path() +
                         "/err; echo \\$? > " + status + "\"",
                     100, 28);
    wait_for(tmux, "Timing row 0 col 0");
    tmux.send_keys("7 e");
    wait_for(tmux, "[modified]");
    tmux.close_window();
    // Waits up to 10 seconds, 500 times 20 ms. The status is written after the editor has ended,
    // so the err file is complete by then.
    for (int i = 0; i < 500 && read_file(status).empty(); ++i)
        usleep(20000);
    EXPECT_EQ(read_file(status), std::to_string(EIO) + "\n");
    EXPECT_EQ(read_file(dir.path() + "/err"),
              "The terminal has gone; the unsaved changes are in " + map + ".mapedit-recovery: Input/output error\r\n");
    EXPECT_EQ(read_file(map + ".mapedit-recovery"), sample_with_7e());
    EXPECT_EQ(read_file(map), sample_map());
}

// The next start offers the recovery file: restored, the edits are unsaved
// ones of this session; saved, the recovery file goes.
TEST(MapeditTerminal, TheNextStartOffersToRestore)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    std::string recovery = dir.file("map.txt.mapedit-recovery", sample_with_7e());
    {
        // The inner block closes this pane before the second one starts, so the two editors do not
        // run on the map at the same time.
        EditorPane pane(dir, map, 200, 28);
        wait_for(pane.tmux(), "Unsaved edits of an earlier session: r restores them, d deletes them, other keys leave them in " + recovery);
        pane.tmux().send_keys("x");
        wait_for(pane.tmux(), "Left " + recovery + " as it is");
        pane.tmux().send_keys("q");
        pane.expect_restored("status=0");
        EXPECT_EQ(read_file(recovery), sample_with_7e());
    }
    EditorPane pane(dir, map, 200, 28);
    wait_for(pane.tmux(), "Unsaved edits of an earlier session: r restores them");
    pane.tmux().send_keys("r");
    // The opened value is still the 10 from the map file and not the 7E from the recovery file,
    // which is why the cell counts as modified.
    wait_for(pane.tmux(), "Timing row 0 col 0  0x0C1A  7E = 126  opened 10  [modified]");
    // Restoring is a step in the undo history like any other edit, so it can be taken back and
    // redone before the save.
    pane.tmux().send_keys("u");
    wait_for(pane.tmux(), "Undone: 1 cell");
    pane.tmux().send_keys("C-r w");
    wait_for(pane.tmux(), "Saved");
    pane.tmux().send_keys("q");
    pane.expect_restored("status=0");
    EXPECT_EQ(read_file(map), sample_with_7e());
    EXPECT_FALSE(std::filesystem::exists(recovery)) << "saved, it has done its work";
}

// In a window too small to draw, keys that would edit or save do nothing;
// q asks its question where it can be seen.
TEST(MapeditTerminal, ATooSmallWindowTakesOnlyQuitting)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    EditorPane pane(dir, map, 100, 30);
    const TmuxSession& tmux = pane.tmux();
    wait_for(tmux, "Timing row 0 col 0");
    tmux.resize(70, 9);
    wait_for(tmux, "The window is too small");
    tmux.send_keys("7 e w S Tab");
    wait_for(tmux, "Only q acts until the window is larger");
    tmux.resize(100, 30);
    // The 7 e typed while the window was too small must not have reached the cell, nor may Tab
    // have changed the table.
    wait_for(tmux, "Timing row 0 col 0  0x0C1A  10 = 16");
    EXPECT_FALSE(has(tmux.capture(), "[modified]")) << tmux.capture();
    EXPECT_EQ(read_file(map), sample_map());

    tmux.send_keys("7 e");
    wait_for(tmux, "[modified]");
    tmux.resize(70, 9);
    wait_for(tmux, "The window is too small");
    tmux.send_keys("q");
    wait_for(tmux, "Quit without saving?");
    // The answer n keeps the session, and the edit has to be there again once the window can be
    // drawn.
    tmux.send_keys("n");
    tmux.resize(100, 30);
    wait_for(tmux, "[modified]");
    tmux.send_keys("q y");
    pane.expect_restored("status=0");
    EXPECT_EQ(read_file(map), sample_map());
}

// LINES and COLUMNS in the environment do not shrink the screen: the
// window's own size is drawn.
TEST(MapeditTerminal, TheWindowsOwnSizeNotTheEnvironments)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    // A screen of 20 columns by 10 lines would be too small to draw, so taking the size from these
    // variables would give the message in place of the tables.
    TmuxSession tmux(std::string(MAPEDIT_PATH) + " " + map + "; sleep 60", 100, 30, {{"LINES=10", "COLUMNS=20"}});
    wait_for(tmux, "Timing row 0 col 0  0x0C1A  10 = 16");
    std::string screen = tmux.capture();
    EXPECT_TRUE(has(screen, "Fuel table")) << screen;
    EXPECT_FALSE(has(screen, "too small")) << screen;
    EXPECT_EQ(screen.substr(0, screen.find('\n')).find("Timing table"), 0u) << screen;
    tmux.send_keys("q");
}

// A folder the user cannot write (the suite runs as root, so the editor runs
// as nobody): the save asks once, and y writes the file in place.
TEST(MapeditTerminal, AFolderThatTakesNoNewFileAsksToWriteInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "running the editor as another user needs root";
    ScratchDir dir;
    std::string folder = dir.path() + "/maps";
    std::filesystem::create_directory(folder);
    std::string map = dir.file("maps/map.txt", sample_map());
    std::string state = dir.path() + "/state";
    std::filesystem::create_directory(state);
    // Anyone may write the map itself, while the folder maps stays root's. The editor can
    // therefore change the file but cannot create one beside it.
    ASSERT_EQ(chmod(map.c_str(), 0666), 0);
    // Lets the other user pass through the scratch directory to reach the map.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(state.c_str(), 65534, 65534), 0);
    // A trial run with --version, because the program may lie where nobody cannot reach it or
    // setpriv may be missing; the test is then skipped and not failed.
    ProgramRun probe = run_program("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", MAPEDIT_PATH, "--version"});
    if (probe.status != 0)
        GTEST_SKIP() << "cannot run the editor as nobody: " << probe.err;
    struct stat before;
    ASSERT_EQ(stat(map.c_str(), &before), 0);
    TmuxSession tmux("XDG_STATE_HOME=" + state + " setpriv --reuid=65534 --regid=65534 --clear-groups " + MAPEDIT_PATH +
                         " " + map + "; echo status=$?; sleep 60",
                     140, 30);
    wait_for(tmux, "Timing row 0 col 0");
    tmux.send_keys("7 e w");
    wait_for(tmux, "The folder takes no new file: y writes in place (not atomic");
    // Nothing may be written until the question is answered.
    EXPECT_EQ(read_file(map), sample_map());
    tmux.send_keys("y");
    wait_for(tmux, "Saved " + map);
    tmux.send_keys("q");
    wait_for(tmux, "status=0");
    EXPECT_EQ(read_file(map), sample_with_7e());
    struct stat after;
    ASSERT_EQ(stat(map.c_str(), &after), 0);
    // Saving through a new file and a rename would give another inode, and an owner of 65534 in
    // place of root.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
    EXPECT_EQ(after.st_uid, 0u) << "still root's";
    EXPECT_EQ(names_in(folder), std::vector<std::string> {"map.txt"});
}

TEST(MapeditTerminal, HangUpIgnoredAtStartStaysIgnored)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    // An empty trap makes the shell ignore the signal, and that is inherited through exec, unlike
    // the INT trap in EditorPane, which runs a command and is reset in the children.
    EditorPane pane(dir, map, 90, 28, "trap '' HUP;");
    wait_for(pane.tmux(), "Timing row 0 col 0");
    kill(pane.pid(), SIGHUP);
    // An editor ended by the signal would not move its cursor, so the new row shows that it is
    // still running.
    pane.tmux().send_keys("Down");
    wait_for(pane.tmux(), "Timing row 1 col 0");
    pane.tmux().send_keys("q");
    pane.expect_restored("status=0");
}

TEST(MapeditTerminal, ShiftArrowsSelectAndHelpListsTheKeys)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    EditorPane pane(dir, map, 100, 30);
    const TmuxSession& tmux = pane.tmux();
    wait_for(tmux, "Timing row 0 col 0");
    tmux.send_keys("S-Right S-Right S-Down");
    // The selection runs from the cell where the first shifted arrow was pressed, (0, 0), to the
    // cursor at (1, 2): 2 rows by 3 columns.
    wait_for(tmux, "Timing row 1 col 2  0x0C2B  13 = 19  opened 13  sel 2x3");
    tmux.send_keys("?");
    wait_for(tmux, "mapedit keys");
    EXPECT_TRUE(has(tmux.capture(), "interpolate between the selection's corners")) << tmux.capture();
    // 30 rows hold the list in two pages.
    tmux.send_keys("x");
    wait_for(tmux, "mapedit keys, 2 of 2 (any key closes this)");
    EXPECT_TRUE(has(tmux.capture(), "this list")) << tmux.capture();
    tmux.send_keys("x");
    ASSERT_TRUE(tmux.wait_for_screen([](const std::string& s) { return !has(s, "mapedit keys"); })) << tmux.capture();
    tmux.send_keys("q");
    pane.expect_restored("status=0");
}

TEST(MapeditTerminal, SuspendAndContinue)
{
    // Job control needs an interactive shell, as a user has.
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    TmuxSession tmux("bash --norc --noprofile -i", 90, 28);
    // Does by hand what EditorPane's command does, since the editor is started from a prompt here:
    // the before file and the printed line are what expect_terminal_restored looks for at the end.
    tmux.send_keys("'stty -g > " + dir.path() + "/before; printf \"before the editor\\n\"' Enter");
    tmux.send_keys(std::string("'") + MAPEDIT_PATH + " " + map + "' Enter");
    wait_for(tmux, "Timing row 0 col 0");
    tmux.send_keys("Down");
    wait_for(tmux, "Timing row 1 col 0");

    tmux.send_keys("C-z");
    wait_for(tmux, "Stopped");
    EXPECT_FALSE(has(tmux.capture(), "Timing table"));
    // While stopped, the editor has to hand the terminal back as it does on quitting: normal
    // screen, visible cursor.
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag}"), "0 1");

    tmux.send_keys("fg Enter");
    // The cursor must still be on row 1 after fg, so the session went on and did not start again.
    wait_for(tmux, "Timing row 1 col 0");
    EXPECT_EQ(tmux.format("#{alternate_on}"), "1");
    tmux.send_keys("Down");
    wait_for(tmux, "Timing row 2 col 0");
    tmux.send_keys("q");
    // The typed command itself contains status=, so the helper's first wait can be met before the
    // command has run. Its wait for the after file covers this, because stty comes after the echo.
    tmux.send_keys("'echo status=$?; stty -g > " + dir.path() + "/after' Enter");
    expect_terminal_restored(tmux, dir, "status=0");
}

}
