// The one way a program reports a failure and ends.
#pragma once

// Called by fatal_error before it reports; a harness may leave by throwing.
using FatalErrorHook = void (*)(int code, const char* message);

// Ends the run: sets errno to code, writes "message: system text" and CR LF
// to standard error in one write, flushes every output stream and exits with
// code as the status. Codes 2, 22, 23 and 34 have fixed system texts (23 has
// none); any other code is a host error number and gets the host's text.
[[noreturn]] void fatal_error(int code, const char* message);

// The text written after ": " for code.
const char* system_text(int code);

void set_fatal_error_hook(FatalErrorHook hook);
