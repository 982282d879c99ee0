// A failure not reported yet, for callers that must not end the run: the
// readers, which the editor and mapdiff call, and the editor's saving. A
// program ends with it (end_run); the editor shows its text() on the screen.
#pragma once

#include <string>
#include <string_view>

#include "fatal_error.h"

struct Failure {
    int code = 0; // 0: no failure; a SuiteFailure's code, or the host's error number
    bool host_error = false;
    // Empty while nothing failed, so a reading loop that succeeds allocates nothing.
    std::string message;
    // When not empty: written after ": " instead of the fixed or the host's
    // text, and a second line that says what to do.
    std::string reason;
    std::string note;

    Failure() = default;
    Failure(SuiteFailure failure, std::string text) : code(static_cast<int>(failure)), message(std::move(text)) {}
    static Failure host(int error_number, std::string text)
    {
        Failure failure;
        failure.code = host_error_status(error_number);
        failure.host_error = true;
        failure.message = std::move(text);
        return failure;
    }

    bool failed() const { return code != 0; }
    // The message, the suffix that says which input failed (" A", " (the
    // reference)"), and for a host error ": " and the host's text: the words
    // end_run writes, but for the suite's fixed text.
    std::string text(std::string_view suffix = {}) const;
};

// For the programs whose statuses 0 and 1 tell a result (mapdiff, mapemu's
// verify) and what they read: a failure a shell would see as 0 or 1 (the
// status's low 8 bits) becomes the host's EIO.
Failure off_result_statuses(Failure failure);

// Ends the run with failure: "message", suffix, ": " and the host's text or
// the suite's fixed one, as fatal_error and fatal_host_error write them.
[[noreturn]] void end_run(const Failure& failure, std::string_view suffix = {});

// Ends the run when failure.failed(); returns otherwise.
void end_run_if(const Failure& failure);
