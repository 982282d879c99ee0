// fatal_error, fatal_host_error and the fixed texts of the suite's failures.
#include "fatal_error.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host_error_text.h"
#include "raw_file.h"

namespace {

FatalErrorHook fatal_error_hook = nullptr;
// The message as reported, kept for a hook that leaves by throwing: what it
// was given may be a string the unwinding frees.
std::array<char, 512> reported;

// Copies as much of text as fits below size, drops the rest and returns the new length, without a
// closing NUL. The caller keeps used at or below size, as the unsigned subtraction would otherwise
// wrap.
std::size_t append(char* buffer, std::size_t size, std::size_t used, std::string_view text)
{
    std::size_t n = std::min(text.size(), size - used);
    std::memcpy(buffer + used, text.data(), n);
    return used + n;
}

}

void fatal_report(int status, const char* message, const char* text, const char* note)
{
    std::size_t kept = append(reported.data(), reported.size() - 1, 0, message);
    reported[kept] = '\0';
    // A hook that throws leaves here, so nothing is written and the process goes on.
    if (fatal_error_hook)
        fatal_error_hook(status, reported.data());

    std::array<char, 1024> line;
    // The limits hold back room for the line ends. Message, ": " and text share 1020 bytes, the
    // first CR LF fits by 1022, a note may fill up to 1022 and its CR LF ends by 1024. Overlong
    // text is cut, but each line still ends properly.
    std::size_t used = append(line.data(), line.size() - 4, 0, message);
    used = append(line.data(), line.size() - 4, used, ": ");
    used = append(line.data(), line.size() - 4, used, text);
    used = append(line.data(), line.size() - 2, used, "\r\n");
    if (*note != '\0') {
        used = append(line.data(), line.size() - 2, used, note);
        used = append(line.data(), line.size(), used, "\r\n");
    }

    errno = status;
    long ignored = write_raw_file(2, line.data(), used);
    (void)ignored;
    std::exit(status);
}

const char* failure_text(SuiteFailure failure)
{
    switch (failure) {
    case SuiteFailure::NoSuchFile:
        return "No such file or directory";
    case SuiteFailure::InvalidArgument:
        return "Invalid argument";
    case SuiteFailure::Incomplete:
        return "";
    case SuiteFailure::OutOfRange:
        return "Result too large";
    }
    // Reached only for a value that is none of the enumerators, which a cast from an int code can
    // produce.
    return "";
}

void set_fatal_error_hook(FatalErrorHook hook)
{
    fatal_error_hook = hook;
}

void fatal_error(SuiteFailure failure, const char* message)
{
    fatal_report(static_cast<int>(failure), message, failure_text(failure), "");
}

void fatal_host_error(int error_number, const char* message)
{
    // The text is looked up for the mapped status, so error number 0 reports EIO's text, not the
    // one for success.
    int status = host_error_status(error_number);
    fatal_report(status, message, host_error_text(status), "");
}
