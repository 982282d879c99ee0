// Serial lines on Windows: the Win32 communications calls, with the read
// timeout set per call through COMMTIMEOUTS.
#include "serial_port.h"

#include <cerrno>
#include <cwchar>
#include <windows.h>

namespace {

// Counted in wchar_t and including the terminating zero. A path that does not fit makes
// device_path fail, and open_serial_port then answers ENOENT.
constexpr int WIDE_PATH_CHARS = 1024;
constexpr DWORD WRITE_STALL_MS = 3000;

// SerialPort holds the handle as an integer, with -1 for closed, which is the same value as
// INVALID_HANDLE_VALUE.
HANDLE handle_of(const SerialPort& port)
{
    return reinterpret_cast<HANDLE>(port.handle);
}

// "COM5" becomes "\\.\COM5", which also reaches COM10 and above.
bool device_path(const char* path, wchar_t (&wide)[WIDE_PATH_CHARS])
{
    // The four characters are copied without their terminator, and the conversion then writes from
    // wide[4]. A path that already begins with two backslashes is converted from wide[0]
    // unchanged. The length -1 makes MultiByteToWideChar convert the terminating zero too, so wide
    // ends properly; malformed UTF-8 gives false.
    const wchar_t prefix[] = L"\\\\.\\";
    bool bare = !(path[0] == '\\' && path[1] == '\\');
    std::size_t start = bare ? 4 : 0;
    if (bare)
        std::wmemcpy(wide, prefix, 4);
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide + start,
                               static_cast<int>(WIDE_PATH_CHARS - start)) != 0;
}

int error_number(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    // Windows also reports a COM port that another program holds open this way, so EACCES can mean
    // "in use" as well as "not permitted".
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
        return EBUSY;
    }
    return EIO;
}

bool set_read_timeout(SerialPort& port, int timeout_ms)
{
    // Reads call this each time, so the last timeout set is remembered and the system call is made
    // only on a change.
    if (port.read_timeout_ms == timeout_ms)
        return true;
    // Any byte ends the read; with none it gives up after the constant.
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    // With the interval and the multiplier both MAXDWORD, ReadFile returns at once if bytes are
    // waiting, else waits for the first one up to the constant. With multiplier and constant both
    // 0 it returns immediately with whatever has arrived, perhaps nothing.
    timeouts.ReadTotalTimeoutMultiplier = timeout_ms > 0 ? MAXDWORD : 0;
    timeouts.ReadTotalTimeoutConstant = timeout_ms > 0 ? static_cast<DWORD>(timeout_ms) : 0;
    // SetCommTimeouts replaces all five values, so the write limit has to go along with every
    // change of the read timeout; left at 0 it would mean no limit.
    timeouts.WriteTotalTimeoutConstant = WRITE_STALL_MS;
    if (!SetCommTimeouts(handle_of(port), &timeouts))
        return false;
    port.read_timeout_ms = timeout_ms;
    return true;
}

}

int open_serial_port(SerialPort& port, const char* path, unsigned baud)
{
    wchar_t wide[WIDE_PATH_CHARS];
    if (!device_path(path, wide))
        return ENOENT;
    // Share mode 0 keeps the port exclusive. Without FILE_FLAG_OVERLAPPED, ReadFile and WriteFile
    // block until done or timed out.
    HANDLE handle = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return error_number(GetLastError());
    DCB line = {};
    // GetCommState needs the length set beforehand. It fills in the driver's current settings, so
    // fields not assigned below keep them.
    line.DCBlength = sizeof line;
    // A file or a console is no port: GetCommState refuses them.
    if (GetFileType(handle) != FILE_TYPE_CHAR || !GetCommState(handle, &line)) {
        CloseHandle(handle);
        return ENOTTY;
    }
    line.BaudRate = baud;
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fRtsControl = RTS_CONTROL_ENABLE;
    line.fDsrSensitivity = FALSE;
    // With XON/XOFF off in both directions, the bytes 0x11 and 0x13 pass as ordinary data; fNull
    // off likewise keeps zero bytes.
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fNull = FALSE;
    // If this were on, a line error would fail all further reads and writes until ClearCommError
    // was called.
    line.fAbortOnError = FALSE;
    if (!SetCommState(handle, &line)) {
        CloseHandle(handle);
        return EINVAL;
    }
    // Stored only once every setting is accepted, so a failed open leaves port as it was.
    port.handle = reinterpret_cast<std::intptr_t>(handle);
    // Matches no timeout a read can ask for, as negative ones become 0, so the first read on this
    // handle sets its timeouts.
    port.read_timeout_ms = -1;
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return 0;
}

long read_serial_port(SerialPort& port, std::uint8_t* buffer, std::size_t size, int timeout_ms)
{
    if (!set_read_timeout(port, timeout_ms < 0 ? 0 : timeout_ms))
        return -1;
    DWORD count = 0;
    DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    if (!ReadFile(handle_of(port), buffer, wanted, &count, nullptr))
        return -1;
    // 0 is no error: the timeout passed without a byte.
    return static_cast<long>(count);
}

bool write_serial_port(SerialPort& port, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        DWORD count = 0;
        DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
        // A write that times out still succeeds, with a short count. Some progress lets the loop
        // go on with the rest; none at all counts as a stalled line.
        if (!WriteFile(handle_of(port), data, wanted, &count, nullptr) || count == 0)
            return false;
        data += count;
        size -= count;
    }
    return true;
}

void close_serial_port(SerialPort& port)
{
    if (port.handle == -1)
        return;
    // Output not yet sent is thrown away here, not drained.
    PurgeComm(handle_of(port), PURGE_TXABORT | PURGE_TXCLEAR);
    CloseHandle(handle_of(port));
    port.handle = -1;
}
