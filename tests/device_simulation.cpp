/*
 * Starts the simulator as a child process, learns its terminal from the first line it prints, and
 * reads its memory and log back from files in a scratch directory.
 */
#include "device_simulation.h"

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

SimulatedDevice::SimulatedDevice(const std::string& device, const std::vector<std::string>& options)
{
    std::vector<std::string> args = {DEVICE_SIMULATOR_PATH, device, "--dump", dir_.path() + "/memory", "--log",
                                     dir_.path() + "/log"};
    args.insert(args.end(), options.begin(), options.end());
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("no pipe for the simulator");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. The pipe then closes without a line, which the parent
        // reports as a missing terminal.
        _exit(127);
    }
    // While the parent held this end open, the read below would never see the end of a child that
    // died early.
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        port_ += c;
    close(out[0]);
    if (port_.empty())
        throw std::runtime_error("the simulator named no terminal");
}

SimulatedDevice::~SimulatedDevice()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status;
    // Waiting lets the last dump finish before dir_ is destroyed, and leaves no zombie.
    waitpid(pid_, &status, 0);
}

std::vector<std::uint8_t> SimulatedDevice::memory() const
{
    std::string bytes = read_file(dir_.path() + "/memory");
    return {bytes.begin(), bytes.end()};
}

std::string SimulatedDevice::log() const
{
    return read_file(dir_.path() + "/log");
}

std::vector<std::uint8_t> slot_bytes(const std::vector<std::uint8_t>& memory, unsigned bank, std::uint32_t offset)
{
    // Bank 2 with offset 0x1000 starts at 0x21000.
    std::size_t start = static_cast<std::size_t>(bank) * 0x10000 + offset;
    if (memory.size() < start + 4096)
        return {};
    return {memory.begin() + static_cast<std::ptrdiff_t>(start), memory.begin() + static_cast<std::ptrdiff_t>(start + 4096)};
}
