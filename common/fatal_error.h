// The one way a program reports a failure and ends.
#pragma once

// A failure not reported yet, for callers that must not end the run: the code
// and message fatal_error would take. Code 0 is no failure.
struct LoadFailure {
    int code = 0;
    const char* message = nullptr;

    constexpr bool failed() const { return code != 0; }
};

// Called by fatal_error before it reports; a harness may leave by throwing.
using FatalErrorHook = void (*)(int code, const char* message);

// Ends the run: sets errno to code, writes "message: system text" and CR LF
// to standard error in one write, flushes every output stream and exits with
// code as the status. Codes 2, 22, 23 and 34 have fixed system texts (23 has
// none); any other code is a host error number and gets the host's text.
[[noreturn]] void fatal_error(int code, const char* message);

// Ends the run when failure.failed(); returns otherwise.
void fatal_error_if(const LoadFailure& failure);

// The text written after ": " for code.
const char* system_text(int code);

void set_fatal_error_hook(FatalErrorHook hook);
