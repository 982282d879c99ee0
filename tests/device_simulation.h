// The device simulator run for a test: started on a terminal of its own,
// asked for its memory, stopped when the object goes.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "test_support.h"

class SimulatedDevice {
public:
    // device is "ostrich" or "emu-ng"; options are the simulator's (--fault ...).
    explicit SimulatedDevice(const std::string& device, const std::vector<std::string>& options = {});
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    const std::string& port() const { return port_; }
    // The whole memory as last dumped (512 KB), empty before any write.
    std::vector<std::uint8_t> memory() const;
    // The simulator's log of what it did, one line per frame.
    std::string log() const;

private:
    ScratchDir dir_;
    pid_t pid_ = -1;
    std::string port_;
};

// The bytes of a bank's 4 KB slot in a memory dump.
std::vector<std::uint8_t> slot_bytes(const std::vector<std::uint8_t>& memory, unsigned bank, std::uint32_t offset);
