// The tty as a child process holds it: a pseudo-terminal made its controlling
// terminal, so /dev/tty is the pty and what the child writes reaches us.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tty.h"

namespace {

struct PtyRun {
    std::string written; // what reached the terminal
    int status = -1;
};

// Runs body(tty) in a child whose controlling terminal is a new pty of the
// size given; the child's exit status is body's result (0 for passed).
template <typename Body>
PtyRun run_on_pty(unsigned short columns, unsigned short rows, Body body)
{
    int master = -1, slave = -1;
    winsize size {rows, columns, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    pid_t child = fork();
    if (child == 0) {
        close(master);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        alarm(10);
        Tty tty;
        _exit(tty.open() ? body(tty) : 99);
    }
    close(slave);
    PtyRun run;
    char bytes[512];
    for (;;) {
        pollfd ready {master, POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0)
            break;
        ssize_t n = read(master, bytes, sizeof bytes);
        // EIO: the child has gone and the pty with it.
        if (n <= 0)
            break;
        run.written.append(bytes, static_cast<std::size_t>(n));
    }
    waitpid(child, &run.status, 0);
    close(master);
    return run;
}

bool exited_with(const PtyRun& run, int code)
{
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == code;
}

TEST(Tty, SizeIsTheWindowsOrEightyByTwentyFiveWhenItSaysNone)
{
    struct Case {
        unsigned short columns, rows;
        int want_columns, want_rows;
        bool told;
    };
    for (const Case& c : {Case {100, 30, 100, 30, true}, Case {0, 0, 80, 25, false}}) {
        PtyRun run = run_on_pty(c.columns, c.rows, [&](Tty& tty) {
            TerminalSize size = tty.size();
            return size.columns == c.want_columns && size.rows == c.want_rows && tty.tells_size() == c.told ? 0 : 1;
        });
        EXPECT_TRUE(exited_with(run, 0)) << c.columns << " by " << c.rows;
    }
}

TEST(Tty, RestoreWritesTheWayBackOnceAndGivesTheFoundModesBack)
{
    PtyRun run = run_on_pty(80, 24, [](Tty& tty) {
        if (!tty.save_modes())
            return 2;
        termios quiet = tty.found_modes();
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
        tty.set_modes(quiet);
        tty.set_way_back("<back>");
        tty.restore();
        termios now {};
        tcgetattr(tty.fd(), &now);
        if ((now.c_lflag & (ECHO | ICANON)) != (tty.found_modes().c_lflag & (ECHO | ICANON)))
            return 3;
        // Nothing is left to write, and the modes are the user's again.
        tty.restore();
        tty.set_way_back({});
        tty.restore();
        tty.write("|");
        tty.set_way_back(std::string(Tty::WAY_BACK_SIZE + 10, 'x'));
        tty.restore();
        return tty.modes_in_force() ? 4 : 0;
    });
    EXPECT_TRUE(exited_with(run, 0)) << run.status;
    EXPECT_EQ(run.written, "<back>|" + std::string(Tty::WAY_BACK_SIZE, 'x'));
}

}
