// Opening, sending and draining on the line to a device.
#include "device_link.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Quiet this long, and a late reply has come or will not.
constexpr int SETTLE_QUIET_MS = 50;
// Caps the whole drain, since each arriving byte starts the quiet time afresh.
constexpr int SETTLE_LIMIT_MS = 2000;

}

void set_device_failure(Failure& failure, int status, const char* format, ...)
{
    char text[320];
    std::va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts a message at 319 characters and still terminates it.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    failure = Failure::host(status, text);
}

int DeviceLink::open(const char* path, unsigned baud)
{
    close();
    std::snprintf(path_.data(), path_.size(), "%s", path);
    baud_ = baud;
    unsettled_ = false;
    return open_serial_port(port_, path, baud);
}

void DeviceLink::close()
{
    close_serial_port(port_);
}

bool DeviceLink::send(std::span<const std::uint8_t> bytes)
{
    return write_serial_port(port_, bytes.data(), bytes.size());
}

bool DeviceLink::settle()
{
    if (unsettled_) {
        // Cleared before the drain, so one mark costs one long wait.
        unsettled_ = false;
        return drain(SETTLE_QUIET_MS, SETTLE_LIMIT_MS);
    }
    return drain(0, 0);
}

bool DeviceLink::drain(int quiet_ms, int limit_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    std::array<std::uint8_t, 512> dropped;
    // Bounded, so a device that chatters without end cannot hold us here.
    for (int round = 0; round < 1024; ++round) {
        // With drain(0, 0) the deadline has already come, so each read waits 0 ms and takes only
        // what is there.
        int left = remaining_ms(deadline);
        int wait = quiet_ms < left ? quiet_ms : left;
        long count = read_serial_port(port_, dropped.data(), dropped.size(), wait < 0 ? 0 : wait);
        if (count < 0)
            return false;
        // Once time is up, a full buffer means more may be waiting, so only a short read ends the
        // drain.
        if (count == 0 || (left <= 0 && static_cast<std::size_t>(count) < dropped.size()))
            return true;
    }
    return true;
}

int DeviceLink::wire_ms(std::size_t count) const
{
    // 2048 bytes at 115200 baud take 177.8 ms, returned as 178. baud_ is 0 until open() sets it,
    // so open first.
    return static_cast<int>((count * 10 * 1000 + baud_ - 1) / baud_);
}

int DeviceLink::remaining_ms(std::chrono::steady_clock::time_point deadline)
{
    // Rounded up, so 0.4 ms left counts as 1 and a deadline is not called passed early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(left.count());
}
