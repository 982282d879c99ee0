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

    // An Ostrich behind, until the whole image went again: the caller should
    // call follow within LIVE_RETRY_MS even without a change. (EPROM-EMU-NG
    // resets for seconds at every try: it is tried again on a change only.)
    bool retries_on_time() const { return !in_step_ && emulator_.writes_live(); }

    // EPROM-EMU-NG only: stops or resumes reloading on every change.
    void toggle_reloads();
    bool reloads() const { return reloads_; }

    // What changed in the link, once, for the message line: "Ostrich behind:
    // Ostrich on /dev/ttyUSB0 did not answer ...", or that it is back.
    std::string take_news();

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
    std::string news_;
    Clock::time_point retry_at_;
};
