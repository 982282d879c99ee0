// The one way a program reports a failure and ends.
#pragma once

#include <cerrno>

// The suite's own failures. Their codes and the texts after the message are
// the same on every host, whatever the host's own texts for these numbers are.
enum class SuiteFailure : int {
    NoSuchFile = 2,       // "No such file or directory"
    InvalidArgument = 22, // "Invalid argument"
    Incomplete = 23,      // no text: the line ends after ": "
    OutOfRange = 34,      // "Result too large"
};

// The exit status for a host error number: itself, but EIO for 0 and for any
// number an exit status would cut to 0, so that a failure never ends as success.
constexpr int host_error_status(int error_number)
{
    return error_number > 0 && (error_number & 0xFF) != 0 ? error_number : EIO;
}

// Called before the report with the exit status and the message, which stays
// valid until the next report; a harness may leave by throwing.
using FatalErrorHook = void (*)(int status, const char* message);

// Ends the run with one of the suite's own failures: sets errno to its code,
// writes "message: fixed text" and CR LF to standard error in one write,
// flushes every output stream and exits with the code as the status.
[[noreturn]] void fatal_error(SuiteFailure failure, const char* message);

// The same for a failed call of the host: the text is the host's own for
// the number, host_error_status(error_number) the status.
[[noreturn]] void fatal_host_error(int error_number, const char* message);

// The general report: "message: reason" and CR LF, then note and CR LF when
// note is not empty (a second line that says what to do), in one write;
// exits with status.
[[noreturn]] void fatal_report(int status, const char* message, const char* reason, const char* note);

// The fixed text written after ": " for failure.
const char* failure_text(SuiteFailure failure);

void set_fatal_error_hook(FatalErrorHook hook);
