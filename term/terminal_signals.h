// Signals for a program that changes the terminal: whatever stops or ends the
// process puts the terminal back first, and what the main loop must act on
// (a continue after a stop, a resize) reaches it through a pipe, never lost.
#pragma once

#include <csignal>

// Each hook is called with the context, the object that holds the terminal.
struct TerminalSignalHooks {
    // Puts the terminal back as it was found, through Tty::restore. Runs in
    // a signal handler, just before the process stops or ends:
    // async-signal-safe calls only (write, tcsetattr) and nothing that allocates.
    void (*restore)(void* context) = nullptr;
    // Run by run_terminal_events, in the main loop: after a stop and continue,
    // set the terminal up again; after that or a resize, draw again.
    void (*reenter)(void* context) = nullptr;
    void (*redraw)(void* context) = nullptr;
    void* context = nullptr;
    // Runs in the handler after restore when the signal ends the process (not
    // a stop): keeps what would be lost. The same rules as restore.
    void (*ending)(void* context, int sig) = nullptr;
};

// Installs the handlers and keeps the actions found. A signal ignored at start
// (SIGHUP under nohup) stays ignored. False, changing nothing, when the pipe
// cannot be made. A second call only replaces the hooks.
bool catch_terminal_signals(const TerminalSignalHooks& hooks);

// Puts back the actions found and closes the pipe; events not yet run are dropped.
void release_terminal_signals();

// The pipe's read end, readable while an event waits: poll it beside the
// input. -1 when the signals are not caught (poll skips it).
int terminal_signal_fd();

// Whether an event waits, without taking it: long work checks it to give up early.
bool terminal_events_waiting();

// Takes the waiting events and runs the hooks for them: reenter, then redraw.
void run_terminal_events();

// Waits until fd can be read (or has hung up or failed), running the hooks for
// events meanwhile. timeout_ms counts from the call, whatever comes between;
// -1 waits for ever. False when the time ran out first.
bool wait_for_input(int fd, int timeout_ms);

// The same, but events wait for a later wait_for_input: for reading the
// terminal's answers, which no redraw may come between.
bool wait_for_answer(int fd, int timeout_ms);

// The signals from outside that end the process (Ctrl-C, kill, a hang-up)
// wait while one of these lives, so the ending hook never sees work half done.
// Faults stay deliverable.
class EndsHeld {
public:
    EndsHeld();
    ~EndsHeld();
    EndsHeld(const EndsHeld&) = delete;
    EndsHeld& operator=(const EndsHeld&) = delete;

private:
    sigset_t previous_;
};

// Ctrl-Z waits while one of these lives, so work that must not be cut in two
// (a query and its answers, a piece of an escape sequence) finishes first.
class StopsHeld {
public:
    StopsHeld();
    ~StopsHeld();
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

private:
    sigset_t previous_;
};
