// The two ways out of a failure.
#include "edit_error.h"

#include "host_error_text.h"

std::string EditError::text() const
{
    if (!host_error)
        return message;
    return message + ": " + host_error_text(code);
}

void end_with(const EditError& error)
{
    // The flag tells what code holds: a host status or a SuiteFailure value, which the cast below
    // turns back.
    if (error.host_error)
        fatal_host_error(error.code, error.message.c_str());
    fatal_error(static_cast<SuiteFailure>(error.code), error.message.c_str());
}
