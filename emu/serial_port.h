// A serial line through the host's own calls: raw 8N1, no flow control, and
// reads that give up after a time, so no exchange with a device can hang.
#pragma once

#include <cstddef>
#include <cstdint>

struct SerialPort {
    std::intptr_t handle = -1; // a descriptor, or a Windows HANDLE
    int read_timeout_ms = -1;  // the timeout the host was last told (Windows)
};

// Opens path (UTF-8; "COM5" on Windows) at baud, 8N1, raw, without flow
// control, and throws away what was waiting. Returns 0, or the host's error
// number; ENOTTY when path is no serial line, which is then left untouched;
// EBUSY when another program has the line open (it is ours until closed).
int open_serial_port(SerialPort& port, const char* path, unsigned baud);

// Waits at most timeout_ms for bytes: the count read (> 0), 0 when none came
// in time, -1 when the device is gone (end of file or an error, as a USB
// bridge that was unplugged reports on every read).
long read_serial_port(SerialPort& port, std::uint8_t* buffer, std::size_t size, int timeout_ms);

// Writes all size bytes; false when the device is gone or takes nothing for seconds.
bool write_serial_port(SerialPort& port, const std::uint8_t* data, std::size_t size);

void close_serial_port(SerialPort& port);

inline bool serial_port_open(const SerialPort& port)
{
    return port.handle != -1;
}
