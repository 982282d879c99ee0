// The handlers keep to what is safe in a handler: they call the restore hook,
// set flags and write one byte to the pipe. Everything else is the main loop's.
#include "terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "tty.h"

namespace {

// Every signal whose default action ends the process, but SIGXFSZ: a write
// over the file size limit is a failed write (EFBIG), reported as one.
constexpr int ENDING_SIGNALS[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
    SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Replaced only while every signal is blocked, and cleared only after the found actions are back,
// so a handler never meets half-copied hooks.
TerminalSignalHooks hooks;
int pipe_ends[2] = {-1, -1};
// An entry counts only where caught is true: catch_signal also fills it for a signal it then
// leaves ignored.
struct sigaction found[NSIG];
bool caught[NSIG];
bool installed = false;
// The flags tell which events wait; the pipe's byte only wakes poll. Several signals before the
// next run_terminal_events merge into one event.
volatile sig_atomic_t reenter_wanted = 0;
volatile sig_atomic_t redraw_wanted = 0;

// A crash from a stack overflow still gets to restore the terminal.
alignas(16) char alternate_stack[64 * 1024];

// The pipe is non-blocking, so a handler never hangs here even when nobody reads.
void notify()
{
    char byte = 0;
    // A full pipe already holds a wake-up.
    ssize_t ignored = write(pipe_ends[1], &byte, 1);
    (void)ignored;
}

// The full mask keeps other handlers from cutting into this one; SA_ONSTACK lets it run when the
// normal stack is used up.
void set_action(int sig, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_ONSTACK;
    sigaction(sig, &action, nullptr);
}

// Sends sig to ourselves with its default action, unblocked: for an ending
// signal the process ends here, for SIGTSTP it stops until continued.
void raise_by_default(int sig)
{
    set_action(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // Inside a handler sig itself is blocked, so without this raise would only leave it pending
    // until the handler returns.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void on_ending_signal(int sig)
{
    int saved_errno = errno;
    if (hooks.restore)
        hooks.restore(hooks.context);
    if (hooks.ending)
        hooks.ending(hooks.context, sig);
    raise_by_default(sig);
    errno = saved_errno;
}

void on_stop_signal(int sig)
{
    int saved_errno = errno;
    if (hooks.restore)
        hooks.restore(hooks.context);
    // Returns once the process is continued. The default action is then still in force, so the
    // handler must be set again to catch the next Ctrl-Z.
    raise_by_default(sig);
    // Continued.
    set_action(sig, on_stop_signal);
    reenter_wanted = 1;
    redraw_wanted = 1;
    notify();
    errno = saved_errno;
}

void on_redraw_signal(int)
{
    int saved_errno = errno;
    redraw_wanted = 1;
    notify();
    errno = saved_errno;
}

void catch_signal(int sig, void (*handler)(int))
{
    // Asking for the old action first lets an ignored signal stay ignored and keeps the rest for
    // release_terminal_signals.
    if (sigaction(sig, nullptr, &found[sig]) != 0 || found[sig].sa_handler == SIG_IGN)
        return;
    caught[sig] = true;
    set_action(sig, handler);
}

void drain_pipe()
{
    char bytes[64];
    // The empty pipe ends the loop with a failed read (EAGAIN); a blocking pipe would hang here.
    while (read(pipe_ends[0], bytes, sizeof bytes) > 0) {
    }
}

bool wait_readable(int fd, int timeout_ms, bool run_events)
{
    std::int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        // poll skips an entry whose descriptor is -1, which is how wait_for_answer leaves events
        // waiting.
        pollfd ready[2] = {{fd, POLLIN, 0}, {run_events ? pipe_ends[0] : -1, POLLIN, 0}};
        // Worked out anew each round, so interruptions and hooks do not lengthen the wait: of 400
        // ms with 150 gone, 250 remain. At zero, poll still looks once.
        int wait = timeout_ms < 0 ? -1 : int(std::max<std::int64_t>(deadline - now_ms(), 0));
        int n = poll(ready, 2, wait);
        if (n < 0 && errno == EINTR)
            continue;
        // A failed poll is left to the read that follows to report.
        if (n < 0)
            return true;
        if (n == 0)
            return false;
        if (ready[1].revents != 0)
            run_terminal_events();
        if (ready[0].revents != 0)
            return true;
    }
}

}

bool catch_terminal_signals(const TerminalSignalHooks& new_hooks)
{
    // Blocked throughout, so no handler runs before the pipe and the hooks are both in place.
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    bool ready = pipe_ends[0] >= 0 || pipe2(pipe_ends, O_NONBLOCK | O_CLOEXEC) == 0;
    if (ready && !installed) {
        installed = true;
        stack_t stack {};
        // An alternate stack already in use is kept; ours is set only where there is none.
        if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE)) {
            stack.ss_sp = alternate_stack;
            stack.ss_size = sizeof alternate_stack;
            stack.ss_flags = 0;
            sigaltstack(&stack, nullptr);
        }
        for (int sig : ENDING_SIGNALS)
            catch_signal(sig, on_ending_signal);
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
            catch_signal(sig, on_ending_signal);
        catch_signal(SIGTSTP, on_stop_signal);
        catch_signal(SIGCONT, on_redraw_signal);
        catch_signal(SIGWINCH, on_redraw_signal);
    }
    if (ready)
        hooks = new_hooks;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ready;
}

void release_terminal_signals()
{
    // Actions go back before the pipe closes, so no handler of ours writes to a closed descriptor.
    for (int sig = 1; sig < NSIG; ++sig) {
        if (caught[sig])
            sigaction(sig, &found[sig], nullptr);
        caught[sig] = false;
    }
    installed = false;
    for (int& end : pipe_ends) {
        if (end >= 0)
            close(end);
        end = -1;
    }
    reenter_wanted = 0;
    redraw_wanted = 0;
    hooks = {};
}

int terminal_signal_fd()
{
    return pipe_ends[0];
}

bool terminal_events_waiting()
{
    return reenter_wanted || redraw_wanted;
}

void run_terminal_events()
{
    if (pipe_ends[0] < 0)
        return;
    // Pipe and flags are emptied as one step; a signal between them could lose its event. The
    // hooks run unblocked, and a signal during them waits as a new event.
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    drain_pipe();
    bool reenter = reenter_wanted, redraw = redraw_wanted;
    reenter_wanted = 0;
    redraw_wanted = 0;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (reenter && hooks.reenter)
        hooks.reenter(hooks.context);
    if (redraw && hooks.redraw)
        hooks.redraw(hooks.context);
}

bool wait_for_input(int fd, int timeout_ms)
{
    return wait_readable(fd, timeout_ms, true);
}

bool wait_for_answer(int fd, int timeout_ms)
{
    return wait_readable(fd, timeout_ms, false);
}

EndsHeld::EndsHeld()
{
    sigset_t ends;
    sigemptyset(&ends);
    for (int sig : ENDING_SIGNALS)
        sigaddset(&ends, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        sigaddset(&ends, sig);
    // A fault raised while blocked would end the process on Linux without running the handler,
    // leaving the terminal unrestored.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&ends, fault);
    sigprocmask(SIG_BLOCK, &ends, &previous_);
}

EndsHeld::~EndsHeld()
{
    // Putting back the earlier mask, not unblocking, lets these nest: an inner one leaves the
    // outer one's hold.
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

StopsHeld::StopsHeld()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    // A Ctrl-Z meanwhile stays pending, and the process stops when the destructor puts the mask
    // back.
    sigprocmask(SIG_BLOCK, &stop, &previous_);
}

StopsHeld::~StopsHeld()
{
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
