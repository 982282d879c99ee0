// The line to a device: one open port, replies read against deadlines, and
// the draining that keeps a late reply from being read for the next frame.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "failure.h"
#include "serial_port.h"

// What went wrong with a device, as the host's error number: EIO for a
// device that did not answer as it must, ENODEV for one that is gone, else
// the host's error from opening the port; the message from a printf format.
void set_device_failure(Failure& failure, int status, const char* format, ...)
#if defined(__MINGW32__)
    __attribute__((format(gnu_printf, 3, 4)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

enum class ReadEnd {
    Done,     // the judge was satisfied
    TimedOut, // the deadline passed first (what came is in the buffer)
    Gone,     // end of file or an error: the device was unplugged
};

class DeviceLink {
public:
    DeviceLink() = default;
    ~DeviceLink() { close(); }
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // 0, or the host's error number (ENOTTY for a path that is no port).
    int open(const char* path, unsigned baud);
    void close();
    bool is_open() const { return serial_port_open(port_); }
    const char* path() const { return path_.data(); }
    unsigned baud() const { return baud_; }

    // False when the device is gone.
    bool send(std::span<const std::uint8_t> bytes);

    // Reads into buffer until finished(bytes so far) holds, the buffer is
    // full or timeout_ms passed; received counts what came.
    template <typename Finished>
    ReadEnd receive(std::span<std::uint8_t> buffer, std::size_t& received, int timeout_ms, Finished finished)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        received = 0;
        while (received < buffer.size()) {
            int left = remaining_ms(deadline);
            if (left <= 0)
                return ReadEnd::TimedOut;
            long count = read_serial_port(port_, buffer.data() + received, buffer.size() - received, left);
            if (count < 0)
                return ReadEnd::Gone;
            received += static_cast<std::size_t>(count);
            if (count > 0 && finished(buffer.first(received)))
                return ReadEnd::Done;
        }
        return ReadEnd::Done;
    }

    // After a reply went wrong, another may still be on its way: the next
    // settle reads and drops until the line is quiet.
    void mark_unsettled() { unsettled_ = true; }
    // Before a frame: drops stray bytes, and after a fault waits for quiet.
    // False when the device is gone.
    bool settle();
    // Drops what arrives until the line has been quiet for quiet_ms, for at
    // most limit_ms. False when the device is gone.
    bool drain(int quiet_ms, int limit_ms);

    // The wire time of count bytes at the link's speed, 10 bits a byte, rounded up.
    int wire_ms(std::size_t count) const;

private:
    static int remaining_ms(std::chrono::steady_clock::time_point deadline);

    SerialPort port_;
    std::array<char, 256> path_ {};
    unsigned baud_ = 0;
    bool unsettled_ = false;
};
