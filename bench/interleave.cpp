// Runs several commands round after round, interleaved, and prints each one's
// median wall time and peak resident memory. A command is one argument,
// split at blanks; its standard output goes to /dev/null. A command that took
// over a second in its warm-up run is timed in the first three rounds only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct Result {
    std::vector<double> milliseconds;
    long peak_kb = 0;
};

std::vector<std::string> words(const std::string& command)
{
    std::istringstream in(command);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// One run: wall time in milliseconds and peak RSS in KB; exits on failure.
std::pair<double, long> run_once(const std::string& command)
{
    std::vector<std::string> argv_strings = words(command);
    std::vector<char*> argv;
    for (std::string& w : argv_strings)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", command.c_str());
        std::exit(1);
    }
    int status;
    rusage usage;
    wait4(pid, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", command.c_str());
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: interleave ROUNDS COMMAND...\n");
        return 2;
    }
    int rounds = std::atoi(argv[1]);
    std::vector<std::string> commands(argv + 2, argv + argc);
    std::vector<Result> results(commands.size());
    std::vector<bool> slow(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i)
        slow[i] = run_once(commands[i]).first > 1000; // also warms the page cache and the loader
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            if (slow[i] && round >= 3)
                continue;
            auto [ms, kb] = run_once(commands[i]);
            results[i].milliseconds.push_back(ms);
            results[i].peak_kb = std::max(results[i].peak_kb, kb);
        }
    }
    for (std::size_t i = 0; i < commands.size(); ++i)
        std::printf("%.3f\t%ld\t%s\n", median(results[i].milliseconds), results[i].peak_kb, commands[i].c_str());
    return 0;
}
