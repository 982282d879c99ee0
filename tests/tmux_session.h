// A detached tmux server of its own, to run a program in a real terminal.
#pragma once

#include <string>
#include <vector>

struct TmuxOptions {
    std::vector<std::string> env; // NAME=value entries beside the known environment
    bool held = false;            // the command waits for start()
};

class TmuxSession {
public:
    // Runs the command in a detached window of that size, in a known
    // environment: the pane's TERM, PATH, HOME and a UTF-8 locale, nothing
    // else from the caller.
    TmuxSession(const std::string& command, int columns, int rows, const TmuxOptions& options = {});
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    std::string capture() const;                    // the visible screen, one line per row
    std::string format(const std::string& f) const; // tmux display-message -p
    void send_keys(const std::string& keys) const;
    void resize(int columns, int rows) const;
    // Splits the window, the new pane (running a sleep) beside or below the
    // program's, which stays the one captured and sent keys.
    void split(bool beside) const;
    void pipe_output_to(const std::string& path) const;
    // Any other tmux command on this server, such as "show-buffer"; its output.
    std::string command(const std::string& arguments) const { return run(arguments); }
    // Lets a held command run.
    void start() const;
    // Closes the window, as a user closing the terminal: its programs get a hang-up.
    void close_window() const;

    // Polls until predicate holds on the captured screen, for at most seconds.
    template <typename Predicate>
    bool wait_for_screen(Predicate predicate, double seconds = 10) const
    {
        for (int i = 0; i < seconds * 50; ++i) {
            if (predicate(capture()))
                return true;
            pause();
        }
        return false;
    }

private:
    std::string run(const std::string& arguments) const;
    static void pause();

    std::string socket_;
    std::string go_file_;
};
