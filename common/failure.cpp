// The words of a failure, on the screen and in the report that ends a run.
#include "failure.h"

#include "host_error_text.h"

std::string Failure::text(std::string_view suffix) const
{
    std::string said = message;
    said += suffix;
    if (host_error) {
        said += ": ";
        said += host_error_text(code);
    }
    return said;
}

void end_run(const Failure& failure, std::string_view suffix)
{
    std::string said = failure.message;
    said += suffix;
    if (failure.host_error)
        fatal_host_error(failure.code, said.c_str());
    fatal_error(static_cast<SuiteFailure>(failure.code), said.c_str());
}

void end_run_if(const Failure& failure)
{
    if (failure.failed())
        end_run(failure);
}
