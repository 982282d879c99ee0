// Drives tmux through its command line.
#include "tmux_session.h"

#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

// Inside single quotes the shell takes all characters as they are except the quote itself. That
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}

TmuxSession::TmuxSession(const std::string& command, int columns, int rows, const TmuxOptions& options)
{
    static int sessions = 0;
    // The process id keeps test programs running side by side apart, and the counter keeps the
    // sessions of one program apart.
    socket_ = "maptools-test-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
    go_file_ = (std::filesystem::temp_directory_path() / (socket_ + ".go")).string();
    std::string line;
    if (options.held)
        line = "until [ -e " + shell_quoted(go_file_) + " ]; do sleep 0.01; done; ";
    // The pane's shell expands TERM, PATH and HOME before env clears the environment. The caller's
    // entries come later on the line, so they win over LANG.
    line += "exec env -i TERM=\"$TERM\" PATH=\"$PATH\" HOME=\"$HOME\" LANG=C.UTF-8";
    for (const std::string& entry : options.env)
        line += " " + shell_quoted(entry);
    // The command is quoted for the inner sh, then the whole line again for the shell that run()
    // starts. The empty configuration keeps the user's tmux settings out.
    run("-f /dev/null new-session -d -s view -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
        " " + shell_quoted(line + " sh -c " + shell_quoted(command)));
}

TmuxSession::~TmuxSession()
{
    run("kill-server");
    std::remove(go_file_.c_str());
    // The server leaves its socket behind; a suite run would leave thousands.
    const char* folder = std::getenv("TMUX_TMPDIR");
    std::string socket = std::string(folder && *folder ? folder : "/tmp") + "/tmux-" + std::to_string(getuid()) + "/" + socket_;
    std::remove(socket.c_str());
}

void TmuxSession::start() const
{
    std::FILE* go = std::fopen(go_file_.c_str(), "w");
    if (go)
        std::fclose(go);
}

std::string TmuxSession::run(const std::string& arguments) const
{
    // The arguments reach a shell as they stand, so callers quote them. Errors are dropped, and a
    // failed command shows only in its output.
    std::string command = "tmux -L " + socket_ + " " + arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run tmux");
    std::string out;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

std::string TmuxSession::capture() const
{
    return run("capture-pane -p -t view");
}

std::string TmuxSession::format(const std::string& f) const
{
    std::string out = run("display-message -p -t view " + shell_quoted(f));
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

void TmuxSession::send_keys(const std::string& keys) const
{
    run("send-keys -t view " + keys);
}

void TmuxSession::resize(int columns, int rows) const
{
    run("resize-window -t view -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

void TmuxSession::split(bool beside) const
{
    // With -d the program's pane stays the active one, which is the pane that -t view means.
    run(std::string("split-window -d -t view ") + (beside ? "-h" : "-v") + " 'sleep 600'");
}

void TmuxSession::close_window() const
{
    // The destructor sends this again; finding no server then does no harm, as run() ignores the
    // failure.
    run("kill-server");
}

void TmuxSession::pipe_output_to(const std::string& path) const
{
    run("pipe-pane -O -t view " + shell_quoted("cat > " + path));
}

void TmuxSession::pause()
{
    // 20 ms makes 50 pauses a second, the figure wait_for_screen counts its polls by; change both
    // together.
    usleep(20000);
}
