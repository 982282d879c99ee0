// The emulator link against the device simulator with 1 ms reply latency:
// a whole 4 KB load (bulk write and read back) and the live writes of a
// key, as round trips to the device's acknowledgement. A pseudo-terminal
// passes bytes at memory speed, so the wire time at 921600 baud (10 bits a
// byte) comes on top for a real link; each benchmark states it as a counter.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "emulator.h"

namespace {

constexpr double BITS_PER_BYTE = 10;

// The simulator as a child, its terminal's path read from its first line.
class Simulator {
public:
    explicit Simulator(const char* latency_us)
    {
        std::vector<std::string> args = {DEVICE_SIMULATOR_PATH, "ostrich", "--latency-us", latency_us};
        int out[2];
        if (pipe(out) != 0)
            return;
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
            _exit(127);
        }
        close(out[1]);
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            port_ += c;
        close(out[0]);
    }
    ~Simulator()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& port() const { return port_; }

private:
    pid_t pid_ = -1;
    std::string port_;
};

EpromImage sample_image()
{
    EpromImage image;
    for (std::size_t a = 0; a < EPROM_BYTES; ++a)
        image.bytes[a] = static_cast<std::uint8_t>(a * 31 + 7);
    return image;
}

double wire_ms(std::size_t bytes)
{
    return static_cast<double>(bytes) * BITS_PER_BYTE * 1000.0 / OSTRICH_BAUD;
}

// Median and 95th percentile of the round trips, in ms, as counters.
void report(benchmark::State& state, std::vector<double>& samples, std::size_t wire_bytes)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    state.counters["wire_ms"] = wire_ms(wire_bytes);
}

template <typename Work>
void round_trips(benchmark::State& state, std::size_t wire_bytes, Work work)
{
    Simulator simulator("1000");
    Emulator emulator;
    Failure failure;
    EmulatorOptions options;
    options.device = DeviceKind::Ostrich;
    if (!emulator.connect(simulator.port().c_str(), options, failure)) {
        state.SkipWithError(failure.message.c_str());
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        auto began = std::chrono::steady_clock::now();
        if (!work(emulator, failure)) {
            state.SkipWithError(failure.message.c_str());
            return;
        }
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    report(state, samples, wire_bytes);
}

// Bulk write (5 + 4096 + 1 and 'O'), bulk read (6, then 4096 + 1).
void BM_LoadWholeImage(benchmark::State& state)
{
    EpromImage image = sample_image();
    round_trips(state, 4102 + 1 + 6 + 4097,
                [&](Emulator& emulator, Failure& failure) { return emulator.load(image, failure); });
}
BENCHMARK(BM_LoadWholeImage)->Unit(benchmark::kMillisecond)->Iterations(20);

// One write frame of one byte (6 bytes) and its 'O'.
void BM_OneByteWrite(benchmark::State& state)
{
    EpromImage before = sample_image();
    EpromImage after = before;
    after.bytes[0x0C1A] ^= 0xFF;
    bool flip = false;
    round_trips(state, 7, [&](Emulator& emulator, Failure& failure) {
        flip = !flip;
        // The top quarter's byte alone: what one frame costs.
        EpromImage from = flip ? before : after;
        EpromImage to = flip ? after : before;
        return emulator.update(from, to, failure);
    });
}
BENCHMARK(BM_OneByteWrite)->Unit(benchmark::kMillisecond)->Iterations(200);

// A typed value in a merged image: its byte in all four quarters, four
// frames sent back to back, then their four 'O's.
void BM_TypedValueInFourQuarters(benchmark::State& state)
{
    EpromImage before = sample_image();
    EpromImage after = before;
    for (std::size_t q = 0; q < 4; ++q)
        after.bytes[q * QUARTER_BYTES + 0x01A] ^= 0xFF;
    bool flip = false;
    round_trips(state, 4 * 7, [&](Emulator& emulator, Failure& failure) {
        flip = !flip;
        return emulator.update(flip ? before : after, flip ? after : before, failure);
    });
}
BENCHMARK(BM_TypedValueInFourQuarters)->Unit(benchmark::kMillisecond)->Iterations(200);

}

BENCHMARK_MAIN();
