// Helpers for the tests: scratch files, running a built program, CR LF text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A scratch directory that lives as long as the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes content to a file of that name and returns its path.
    std::string file(const std::string& name, std::string_view content) const;

private:
    std::string path_;
};

struct RunOptions {
    std::string stdin_data;
    bool close_stdin = false;
    bool close_stdout = false;
    std::string stdout_path;           // instead of capturing
    std::vector<std::string> env;      // NAME=value entries added to the environment
};

struct ProgramRun {
    int status = -1;     // exit status, or -1 when ended by a signal
    int signal = 0;      // the ending signal, or 0
    std::string out;
    std::string err;
};

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options = {});

std::string read_file(const std::string& path);

// Turns every LF into CR LF.
std::string crlf(std::string_view text);
