// The viewer on a pseudo-terminal the test plays: answers, stops and
// resizes exactly when the test wants them, mid-picture or mid-query.
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "graph_caption.h"
#include "label_layout.h"
#include "picture_layout.h"
#include "terminal_output.h"
#include "test_support.h"

namespace {

// A terminal played by the test on a pseudo-terminal: it reads what the
// viewer writes, as slowly as it likes, and types and answers at will.
class FakeTerminal {
public:
    FakeTerminal(const std::string& map, int columns, int rows, int x_pixels, int y_pixels)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        winsize size {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                      static_cast<unsigned short>(x_pixels), static_cast<unsigned short>(y_pixels)};
        ioctl(master_, TIOCSWINSZ, &size);
        std::string slave = ptsname(master_);
        pid_ = fork();
        if (pid_ == 0) {
            // A session of its own, with the pseudo-terminal as its terminal.
            setsid();
            int fd = open(slave.c_str(), O_RDWR);
            ioctl(fd, TIOCSCTTY, 0);
            dup2(fd, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            char* argv[] = {const_cast<char*>(FUELCOLS_PATH), const_cast<char*>(map.c_str()), nullptr};
            // The test answers when it is ready, however long a sanitizer or a loaded machine holds it.
            char* envp[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("LANG=C.UTF-8"),
                            const_cast<char*>("MAPTOOLS_ANSWER_MS=60000"), nullptr};
            execve(FUELCOLS_PATH, argv, envp);
            _exit(127);
        }
    }

    ~FakeTerminal()
    {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }

    pid_t pid() const { return pid_; }

    void resize(int columns, int rows, int x_pixels, int y_pixels) const
    {
        winsize size {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                      static_cast<unsigned short>(x_pixels), static_cast<unsigned short>(y_pixels)};
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // Reads until what was read holds text (false after 10 s without it).
    bool read_until(const std::string& text)
    {
        for (int i = 0; i < 1000 && received_.find(text, checked_) == std::string::npos; ++i) {
            pollfd ready {master_, POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0)
                continue;
            char bytes[4096];
            ssize_t n = read(master_, bytes, sizeof bytes);
            if (n <= 0)
                return false;
            received_.append(bytes, static_cast<std::size_t>(n));
        }
        std::size_t at = received_.find(text, checked_);
        if (at == std::string::npos)
            return false;
        checked_ = at + text.size();
        return true;
    }

    void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    const std::string& received() const { return received_; }

    int wait()
    {
        // Drains the output meanwhile, so the viewer never blocks writing.
        int status = 0;
        for (int i = 0; i < 1000 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            read_until("\x1b[never");
        pid_ = -1;
        return status;
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    std::string received_;
    std::size_t checked_ = 0;
};

}

TEST(FakeTerminal, StopInTheMiddleOfAPictureClosesItAndTheContinueDrawsItWhole)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    // Cells of 10 by 20 pixels: room for the largest picture.
    FakeTerminal terminal(map, 300, 100, 3000, 2000);
    ASSERT_TRUE(terminal.read_until("\x1b[c")) << "the queries";
    // A sixel terminal with a large graphic limit; Enter is not typed yet.
    terminal.type("\x1b[?2;0;4096;4096S\x1b[?62;4c");
    ASSERT_TRUE(terminal.read_until("\x1bP"));
    // The picture is far larger than the pseudo-terminal holds: while nothing
    // is read, the viewer waits inside it. Ctrl-Z comes then.
    kill(terminal.pid(), SIGTSTP);
    ASSERT_TRUE(terminal.read_until(LEAVE_SCREEN));
    ASSERT_TRUE(terminal.read_until(ENTER_SCREEN)) << "after the continue";
    ASSERT_TRUE(terminal.read_until("\x1b\\"));
    terminal.type("\r");
    int status = terminal.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    const std::string& out = terminal.received();
    std::size_t left = out.find(LEAVE_SCREEN);
    std::size_t begun = out.find("\x1bP");
    std::size_t closed = out.find("\x1b\\", begun);
    EXPECT_LT(closed, left) << "the picture cut short was closed before the screen was given back";
    std::size_t again = out.find(ENTER_SCREEN, left);
    std::string whole = between(out, "\x1bP", "\x1b\\", again);
    EXPECT_LT(closed - begun, whole.size()) << "the first picture was cut short";
    EXPECT_EQ(out.find("\x1bP", left), out.find("\x1bP", again)) << "nothing drawn on the shell's screen";
    DecodedSixel decoded = decode_sixel(whole, sample_screen());
    ASSERT_TRUE(decoded.decoded);
    EXPECT_EQ(decoded.width, 2308) << "the largest picture within the bound";
    EXPECT_EQ(decoded.height, 1731);
    EXPECT_EQ(decoded.mismatches, 0);
}

TEST(FakeTerminal, NewerSizeAbandonsTheRedrawForOneAtThatSize)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    FakeTerminal terminal(map, 300, 100, 3000, 2000);
    ASSERT_TRUE(terminal.read_until("\x1b[c"));
    terminal.type("\x1b[?2;0;4096;4096S\x1b[?62;4c");
    ASSERT_TRUE(terminal.read_until("\x1bP"));
    // While the viewer waits inside the large picture, the window shrinks.
    terminal.resize(80, 25, 800, 500);
    std::size_t first = terminal.received().find("\x1bP");
    ASSERT_TRUE(terminal.read_until("\x1b\\"));
    ASSERT_TRUE(terminal.read_until("\x1bP"));
    ASSERT_TRUE(terminal.read_until("\x1b\\"));
    terminal.type("\r");
    int status = terminal.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    const std::string& out = terminal.received();
    std::string cut = between(out, "\x1bP", "\x1b\\", first);
    std::size_t second = out.find("\x1bP", first + 1);
    ASSERT_NE(second, std::string::npos);
    std::string whole = between(out, "\x1bP", "\x1b\\", second);
    DecodedSixel decoded = decode_sixel(cut, sample_screen());
    EXPECT_FALSE(decoded.decoded && decoded.width == 2308 && decoded.height == 1731 && decoded.mismatches == 0)
        << "the picture at the old size was given up";
    decoded = decode_sixel(whole, sample_screen());
    ASSERT_TRUE(decoded.decoded);
    GraphCaption caption = graph_caption("fuelcols", "map.txt", CurveOrientation::PerColumn, sample_table());
    PicturePlan plan =
        layout_labels(TerminalPicture::Sixel, {80, 25, 800, 500}, {4096, 4096}, caption.ends, false).picture;
    EXPECT_EQ(decoded.width, plan.width) << "at the new size";
    EXPECT_EQ(decoded.height, plan.height);
    EXPECT_LT(decoded.width, 2308);
    EXPECT_EQ(decoded.mismatches, 0);
    EXPECT_EQ(out.find(LEAVE_SCREEN), out.rfind(LEAVE_SCREEN)) << "the screen was not given back meanwhile";
}

namespace {

// Whether sig waits to be delivered to the process (it has blocked it, say).
bool signal_pending(pid_t pid, int sig)
{
    std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    for (const char* field : {"\nSigPnd:", "\nShdPnd:"}) {
        std::size_t at = status.find(field);
        if (at != std::string::npos && (std::stoull(status.substr(at + 8), nullptr, 16) >> (sig - 1) & 1))
            return true;
    }
    return false;
}

}

TEST(FakeTerminal, StopAndResizeDuringTheQueriesWaitForTheAnswers)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    FakeTerminal terminal(map, 100, 40, 1000, 800);
    ASSERT_TRUE(terminal.read_until("\x1b[c"));
    // Both come before the terminal has answered; the answer only after the
    // resize has been taken (and a stop would have been, were it not held).
    kill(terminal.pid(), SIGTSTP);
    kill(terminal.pid(), SIGWINCH);
    for (int i = 0; i < 10000 && signal_pending(terminal.pid(), SIGWINCH); ++i)
        usleep(1000);
    EXPECT_TRUE(signal_pending(terminal.pid(), SIGTSTP)) << "the stop waits for the answers";
    terminal.type("\x1b[?62;4c");
    ASSERT_TRUE(terminal.read_until("\x1bP")) << "the answer was still read: a sixel picture";
    ASSERT_TRUE(terminal.read_until("\x1b\\"));
    terminal.type("\r");
    int status = terminal.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    const std::string& out = terminal.received();
    std::size_t picture = out.find("\x1bP");
    std::size_t entered = out.rfind(ENTER_SCREEN, picture);
    ASSERT_NE(entered, std::string::npos);
    EXPECT_EQ(out.find(LEAVE_SCREEN, entered), out.rfind(LEAVE_SCREEN)) << "drawn on the picture screen, left once";
    DecodedSixel decoded = decode_sixel(between(out, "\x1bP", "\x1b\\", picture), sample_screen());
    ASSERT_TRUE(decoded.decoded);
    EXPECT_EQ(decoded.mismatches, 0);
}

TEST(FakeTerminal, AnswerLaterThanTheUsualWaitIsTakenWhenAskedToWaitLonger)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", sample_map());
    FakeTerminal terminal(map, 100, 40, 1000, 800);
    ASSERT_TRUE(terminal.read_until("\x1b[c"));
    usleep(1000 * 1000); // well past the usual 400 ms
    terminal.type("\x1b[?62;4c");
    ASSERT_TRUE(terminal.read_until("\x1bP")) << "a sixel picture";
    ASSERT_TRUE(terminal.read_until("\x1b\\"));
    terminal.type("\r");
    int status = terminal.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
