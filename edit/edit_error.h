// How the editor's core reports a failure without ending the run. At start a
// program ends with it (end_with); on the screen text() says it in one line.
#pragma once

#include <string>

#include "fatal_error.h"

struct EditError {
    int code = 0; // 0: no failure; a SuiteFailure's code, or the host's error number
    bool host_error = false;
    std::string message;

    static EditError suite(SuiteFailure failure, std::string message)
    {
        return {static_cast<int>(failure), false, std::move(message)};
    }
    static EditError host(int error_number, std::string message)
    {
        return {host_error_status(error_number), true, std::move(message)};
    }

    bool failed() const { return code != 0; }
    // The message, and for a host error ": " and the host's text for it.
    std::string text() const;
};

// fatal_error or fatal_host_error with the failure: "message: text" on
// standard error and the code as exit status.
[[noreturn]] void end_with(const EditError& error);
