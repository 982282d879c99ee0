// The terminal's signal handling and the viewer's wait, in child processes:
// what each signal does to the process, and which hooks run when.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "terminal_signals.h"
#include "map_text_reading.h"
#include "viewer_input.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

// The hooks of the child write one letter each to this pipe.
int report_fd = -1;

void report(char letter)
{
    ssize_t ignored = write(report_fd, &letter, 1);
    (void)ignored;
}

// The letters come from the context, so a hook called without it fails the test.
struct Letters {
    char restore, reenter, redraw;
};
Letters letters {'R', 'E', 'D'};

const TerminalSignalHooks REPORTING_HOOKS = {
    [](void* context) { report(static_cast<Letters*>(context)->restore); },
    [](void* context) { report(static_cast<Letters*>(context)->reenter); },
    [](void* context) { report(static_cast<Letters*>(context)->redraw); },
    &letters,
};

struct Child {
    pid_t pid = -1;
    int reports = -1; // read end of the report pipe
    int input = -1;   // write end of a pipe that is the child's fd 0

    // Runs body in a child that has the hooks caught, and exits 0 after it.
    template <typename Body>
    static Child run(Body body)
    {
        int report_pipe[2], input_pipe[2];
        if (pipe(report_pipe) != 0 || pipe(input_pipe) != 0)
            throw std::runtime_error("pipe failed");
        Child child;
        child.pid = fork();
        if (child.pid == 0) {
            // A group of its own, whose parent is in the session: a stop stops
            // it, however the test was started (a stop in an orphaned group is
            // dropped).
            setpgid(0, 0);
            rlimit no_core {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            // A hang becomes a failure: the alarm ends the child.
            alarm(20);
            close(report_pipe[0]);
            close(input_pipe[1]);
            dup2(input_pipe[0], 0);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            report_fd = report_pipe[1];
            run_body(body);
            _exit(0);
        }
        setpgid(child.pid, child.pid);
        close(report_pipe[1]);
        close(input_pipe[0]);
        child.reports = report_pipe[0];
        child.input = input_pipe[1];
        return child;
    }

    // An exception out of the body ends the child as it would end a program,
    // not in the test framework's hands.
    template <typename Body>
    static void run_body(Body& body) noexcept
    {
        body();
    }

    // Reads reports until n letters have come or the child closed the pipe.
    std::string read_reports(std::size_t n) const
    {
        std::string out;
        char c;
        while (out.size() < n && read(reports, &c, 1) == 1)
            out += c;
        return out;
    }

    int wait(int options = 0) const
    {
        int status = 0;
        waitpid(pid, &status, options);
        return status;
    }

    ~Child()
    {
        close(reports);
        close(input);
    }
};

}

TEST(TerminalSignals, EveryEndingSignalRestoresThenEndsTheProcessByIt)
{
    struct EndingCase {
        const char* name;
        int sig;
        void (*cause)();
    };
    const EndingCase cases[] = {
        {"SIGINT", SIGINT, [] { raise(SIGINT); }},
        {"SIGTERM", SIGTERM, [] { kill(getpid(), SIGTERM); }},
        {"SIGHUP", SIGHUP, [] { raise(SIGHUP); }},
        {"SIGQUIT", SIGQUIT, [] { raise(SIGQUIT); }},
        {"SIGALRM", SIGALRM, [] { alarm(1); pause(); }},
        {"SIGUSR1", SIGUSR1, [] { raise(SIGUSR1); }},
        {"SIGUSR2", SIGUSR2, [] { raise(SIGUSR2); }},
        {"SIGXCPU", SIGXCPU, [] { raise(SIGXCPU); }},
        {"SIGPIPE", SIGPIPE, [] { raise(SIGPIPE); }},
        {"a real-time signal", SIGRTMIN + 1, [] { raise(SIGRTMIN + 1); }},
        {"SIGABRT from abort", SIGABRT, [] { abort(); }},
        {"an allocation that failed", SIGABRT, [] { ::operator delete(::operator new(std::size_t(1) << 62)); }},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The address sanitizer ends a failed allocation its own way.
        if (UNDER_ADDRESS_SANITIZER && std::string_view(c.name) == "an allocation that failed")
            continue;
        Child child = Child::run([&] {
            catch_terminal_signals(REPORTING_HOOKS);
            c.cause();
        });
        EXPECT_EQ(child.read_reports(2), "R") << "restored once, before the end";
        int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.sig);
    }
}

TEST(TerminalSignals, SignalsIgnoredAtStartStayIgnoredAndFoundActionsComeBack)
{
    Child child = Child::run([] {
        signal(SIGHUP, SIG_IGN);
        struct sigaction mine {};
        mine.sa_handler = [](int) {};
        sigaction(SIGUSR1, &mine, nullptr);
        catch_terminal_signals(REPORTING_HOOKS);
        raise(SIGHUP); // ignored: no restore, no end
        report('-');
        release_terminal_signals();
        struct sigaction found {};
        sigaction(SIGHUP, nullptr, &found);
        report(found.sa_handler == SIG_IGN ? 'I' : '?');
        sigaction(SIGUSR1, nullptr, &found);
        report(found.sa_handler == mine.sa_handler ? 'U' : '?');
        sigaction(SIGTERM, nullptr, &found);
        report(found.sa_handler == SIG_DFL ? 'T' : '?');
        sigaction(SIGTSTP, nullptr, &found);
        report(found.sa_handler == SIG_DFL ? 'Z' : '?');
    });
    EXPECT_EQ(child.read_reports(10), "-IUTZ");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TerminalSignals, StopRestoresAndTheContinueRunsReenterAndRedrawInTheLoop)
{
    Child child = Child::run([] {
        catch_terminal_signals(REPORTING_HOOKS);
        {
            StopsHeld hold;
            raise(SIGTSTP);
            report('H'); // the stop waits for the hold to end
            errno = EDOM;
        }
        report(errno == EDOM ? 'e' : '?'); // the handlers left errno alone
        // Nothing runs in the handlers but restore: the rest waits for the loop.
        report(terminal_events_waiting() ? 'W' : '?');
        run_terminal_events();
        report('|');
        // A resize while waiting asks for a redraw alone, and does not end the wait.
        bool input = wait_for_input(0, 10'000);
        report(input ? 'I' : '?');
    });
    EXPECT_EQ(child.read_reports(2), "HR");
    int status = child.wait(WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status));
    kill(child.pid, SIGCONT);
    EXPECT_EQ(child.read_reports(5), "eWED|");
    kill(child.pid, SIGWINCH);
    EXPECT_EQ(child.read_reports(1), "D");
    ASSERT_EQ(write(child.input, "x", 1), 1);
    EXPECT_EQ(child.read_reports(1), "I");
    status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ViewerWait, TypedAheadLineFeedEndsTheWaitAtOnce)
{
    struct TypedCase {
        const char* typed;
        const char* later; // written to the input, which stays open
    };
    const TypedCase cases[] = {{"\n", ""}, {"ab\r\n", ""}, {"\x1a", ""}, {"ab", "c\n"}, {"", "\r\n"}, {"\r", "x\n"}};
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        Child child = Child::run([&] {
            wait_for_enter(0, c.typed);
            report('.');
        });
        std::string later = c.later;
        if (!later.empty()) {
            ASSERT_EQ(write(child.input, later.data(), later.size()), ssize_t(later.size()));
        }
        EXPECT_EQ(child.read_reports(1), ".");
        int status = child.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

TEST(ViewerWait, OnlyALineFeedOrCtrlZEndsIt)
{
    for (const char* bytes : {"\n", "abc\n", "\r\n", "\x1a", "a\x1a"})
        EXPECT_TRUE(ends_wait(bytes)) << bytes;
    for (const char* bytes : {"", "abc", "\r", " \t"})
        EXPECT_FALSE(ends_wait(bytes)) << bytes;
}
