// Scratch files and a fork/exec runner that captures a program's output.
#include "test_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. run_program filters these entries into the child's
// environment.
extern char** environ;

ScratchDir::ScratchDir()
{
    // mkdtemp replaces the six X characters in place, so the string has to be writable and holds
    // the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "maptools-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    // The overload with an error code reports failure without throwing, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Binary mode keeps line ends as given. The stream closes on return, so the content is flushed
// before a caller passes the path to another program. An existing file of that name is replaced.
std::string ScratchDir::file(const std::string& name, std::string_view content) const
{
    std::string full = path_ + "/" + name;
    std::ofstream out(full, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return full;
}

// A file that cannot be opened reads as an empty string; run_program relies on this when stdout
// was closed and no file was made.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so sorting lets tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Expects bare line feeds: a "\r\n" already in the text would become "\r\r\n".
std::string crlf(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Keeps only the low eight bits, so -1 gives "FF" and 0x1A5 gives "A5".
std::string hex_byte(int value)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    auto byte = static_cast<unsigned>(value) & 0xFF;
    return {DIGITS[byte >> 4], DIGITS[byte & 0x0F]};
}

// Asks for values 0 to count - 1 in order and puts spaces only between them: 1, 10 and 255 give
// "01 0A FF", and a count of 0 gives an empty row.
std::string hex_row(int count, const std::function<int(int)>& value)
{
    std::string row;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            row += ' ';
        row += hex_byte(value(i));
    }
    return row;
}

// Covers rows from up to but not including to, so equal bounds give no text. A row's note follows
// its last value directly, with no space added, and comes before the line end.
std::string map_text_rows(const MapText& map, MapTable table, int from, int to)
{
    const auto& value = table == MapTable::Timing ? map.timing : map.fuel;
    std::string text;
    for (int r = from; r < to; ++r) {
        for (int c = 0; c < table_columns(table); ++c) {
            if (c > 0)
                text += ' ';
            text += map.written(value(r, c));
        }
        if (map.note)
            text += map.note(table, r);
        text += map.end;
    }
    return text;
}

// An empty heading drops its whole line, not just the words. Zero rows in a table mean its value
// function is never called.
std::string map_text(const MapText& map)
{
    std::string text;
    if (!map.timing_heading.empty())
        text += map.timing_heading + map.end;
    text += map_text_rows(map, MapTable::Timing, 0, map.timing_rows);
    if (map.blank_before_fuel)
        text += map.end;
    if (!map.fuel_heading.empty())
        text += map.fuel_heading + map.end;
    return text + map_text_rows(map, MapTable::Fuel, 0, map.fuel_rows);
}

namespace {

void redirect(int fd, const std::string& path, int flags)
{
    int opened = open(path.c_str(), flags, 0600);
    // This runs in the forked child, so it leaves with _exit: a normal exit would run the test
    // process's exit handlers and flush its buffered output a second time.
    if (opened < 0)
        _exit(127);
    dup2(opened, fd);
    close(opened);
}

// Inherited variables that change what the programs under test do.
bool changes_the_programs(std::string_view entry)
{
    std::string_view name = entry.substr(0, entry.find('='));
    for (std::string_view known : {"MAPTOOLS_DISPLAY", "MAPTOOLS_COLOURS", "MAPTOOLS_DEFINITION", "MAPTOOLS_ANSWER_MS", "TERM",
                                   "TERM_PROGRAM", "LC_TERMINAL", "COLUMNS", "LINES", "LANG", "LANGUAGE"}) {
        if (name == known)
            return true;
    }
    return name.starts_with("LC_");
}

// Compares up to the equals sign, so LANG=C matches LANG=de but not LANGUAGE=de.
bool names_the_same_variable(std::string_view a, std::string_view b)
{
    return a.substr(0, a.find('=')) == b.substr(0, b.find('='));
}

// Waits for the child until the deadline; false when it is still running then.
bool wait_for(pid_t pid, int& wstatus, std::chrono::steady_clock::time_point deadline)
{
    // A pidfd turns the wait into one poll; without one (an old kernel), look often.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        // Checking before sleeping catches a child that has already ended. This call also reaps it
        // and fills in wstatus; an error other than EINTR ends the loop too, since further waiting
        // would not help.
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (pidfd >= 0)
                close(pidfd);
            return false;
        }
        // The pidfd becomes readable when the child ends. The result of poll is not needed,
        // because the next turn asks waitpid and checks the deadline again.
        if (pidfd >= 0) {
            pollfd watch {pidfd, POLLIN, 0};
            poll(&watch, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (pidfd >= 0)
        close(pidfd);
    return true;
}

}

// Runs the program in its own session with a filtered environment and collects its output through
// scratch files. With files in place of pipes, the child cannot block on a full output pipe while
// the parent is only waiting for it.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options)
{
    ScratchDir scratch;
    std::string in_path = scratch.file("stdin", options.stdin_data);
    std::string out_path = options.stdout_path.empty() ? scratch.path() + "/stdout" : options.stdout_path;
    std::string err_path = scratch.path() + "/stderr";

    std::vector<std::string> env_entries;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& given : options.env)
            replaced = replaced || names_the_same_variable(*e, given);
        // The filter applies to inherited entries only, so a test can still set TERM or the like
        // through options.env.
        if (!replaced && !changes_the_programs(*e))
            env_entries.emplace_back(*e);
    }
    env_entries.insert(env_entries.end(), options.env.begin(), options.env.end());
    // The pointers are taken once the list is complete, because a growing vector moves its strings
    // and would leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : env_entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // A prefix comes first, so its first word is then what gets executed. execve does not search
    // PATH, so that word must be a path.
    std::vector<std::string> argv_strings = options.command_prefix;
    argv_strings.push_back(program);
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Close-on-exec keeps the program from inheriting the pipe's own descriptors; the copy dup2
    // makes as fd 0 stays open across the exec.
    int in_pipe[2] = {-1, -1};
    if (options.stdin_pipe && pipe2(in_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        // Detach from any controlling terminal, so a test never draws on the developer's screen.
        setsid();
        if (options.close_stdin)
            close(0);
        else if (options.stdin_pipe)
            dup2(in_pipe[0], 0);
        else
            redirect(0, in_path, O_RDONLY);
        if (options.close_stdout)
            close(1);
        else
            redirect(1, out_path, O_WRONLY | O_CREAT | O_TRUNC);
        redirect(2, err_path, O_WRONLY | O_CREAT | O_TRUNC);
        execve(argv[0], argv.data(), envp.data());
        // Reached only if execve fails. The caller then sees status 127, the same as for a failed
        // redirection.
        _exit(127);
    }
    if (options.stdin_pipe) {
        close(in_pipe[0]);
        std::string_view data = options.stdin_data;
        while (!data.empty()) {
            ssize_t n = write(in_pipe[1], data.data(), data.size());
            if (n <= 0)
                break;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.time_limit_seconds);
    int wstatus = 0;
    ProgramRun run;
    bool ended = wait_for(pid, wstatus, deadline);
    // The write end stays open until the wait is over, so a program reading from the pipe gets the
    // data but no end of file while it runs.
    if (options.stdin_pipe)
        close(in_pipe[1]);
    if (!ended) {
        // The child leads its own session: end whatever it started too.
        if (kill(-pid, SIGKILL) != 0)
            kill(pid, SIGKILL);
        // Collects the killed child, so no zombie remains and wstatus is set for the checks below.
        waitpid(pid, &wstatus, 0);
        run.timed_out = true;
        ADD_FAILURE() << program << " still ran after " << options.time_limit_seconds << " s and was killed";
    }
    if (WIFEXITED(wstatus))
        run.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        run.signal = WTERMSIG(wstatus);
    // When the caller chose the output path, out stays unfilled and the caller reads that file.
    // The scratch files must be read here, as their directory is removed on return.
    if (options.stdout_path.empty())
        run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
}
