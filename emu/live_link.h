// The editor's line to an emulator: the device kept holding the image the
// edited map merges into, change by change, and what the status line says.
#pragma once

#include <chrono>
#include <string>

#include "emulator.h"
#include "failure.h"

// A device that failed is tried again no sooner than this, so keys stay quick.
constexpr int LIVE_RETRY_MS = 2000;

class LiveLink {
public:
    // Connects, loads the whole image and verifies it where the device can.
    bool start(const char* port, const EmulatorOptions& options, const EpromImage& image, Failure& failure);

    // Brings the device to image: the changed bytes in every slot on the
    // Ostrich, a reload with the target restarted on EPROM-EMU-NG (unless
    // reloads are off). After a fault the device is behind: the whole image is
    // loaded again once it answers, tried at most every LIVE_RETRY_MS.
    void follow(const EpromImage& image);

    // EPROM-EMU-NG only: stops or resumes reloading on every change.
    void toggle_reloads();
    bool reloads() const { return reloads_; }

    // The failure that put the device behind, once, for the message line:
    // "Ostrich behind: Ostrich on /dev/ttyUSB0 did not answer ...".
    std::string take_fault_news();

    // Short, for the status line: "Ostrich live 0.4 ms", "Ostrich behind",
    // "EMU-NG reloaded, target restarted 30 ms", "EMU-NG reloads off (R)".
    std::string status() const;

private:
    using Clock = std::chrono::steady_clock;
    void fell_behind(const Failure& failure);
    void catch_up();

    Emulator emulator_;
    std::string port_;
    EpromImage device_; // what the device is known to hold, while in_step_
    EpromImage wanted_;
    bool in_step_ = false;
    bool reloads_ = true;
    bool changed_ = false; // anything sent since the load at start
    double last_ms_ = 0;
    std::string fault_;
    bool fault_news_ = false;
    Clock::time_point retry_at_;
};
