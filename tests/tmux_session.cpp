// Drives tmux through its command line.
#include "tmux_session.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}

TmuxSession::TmuxSession(const std::string& command, int columns, int rows)
{
    static int sessions = 0;
    socket_ = "maptools-test-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
    run("-f /dev/null new-session -d -s view -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
        " " + quoted("sleep 0.5; " + command));
}

TmuxSession::~TmuxSession()
{
    run("kill-server");
}

std::string TmuxSession::run(const std::string& arguments) const
{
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
    std::string out = run("display-message -p -t view " + quoted(f));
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

void TmuxSession::pipe_output_to(const std::string& path) const
{
    run("pipe-pane -O -t view " + quoted("cat > " + path));
}

void TmuxSession::pause()
{
    usleep(20000);
}
