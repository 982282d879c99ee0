// The words of a failure, on the screen and in the report that ends a run.
#include "failure.h"

#include "host_error_text.h"

std::string Failure::text(std::string_view suffix) const
{
    std::string said = message;
    said += suffix;
    // A reason takes the place of the host's text. A suite failure without a reason adds neither,
    // so its message stands alone.
    if (!reason.empty()) {
        said += ": ";
        said += reason;
    } else if (host_error) {
        said += ": ";
        said += host_error_text(code);
    }
    if (!note.empty()) {
        said += " ";
        said += note;
    }
    return said;
}

Failure off_result_statuses(Failure failure)
{
    // Testing failed() first keeps a code of 0 a success. Code 256 has low bits 0 and 257 has 1,
    // so both become EIO, while 22 stays. The message, reason and note are kept.
    if (failure.failed() && (failure.code & 0xFF) < 2) {
        failure.code = EIO;
        failure.host_error = true;
    }
    return failure;
}

void end_run(const Failure& failure, std::string_view suffix)
{
    std::string said = failure.message;
    said += suffix;
    // A note alone also needs the general report, since the two shorter calls below pass an empty
    // one. The reason is then the text they would have used.
    if (!failure.reason.empty() || !failure.note.empty()) {
        const char* reason = !failure.reason.empty() ? failure.reason.c_str()
                             : failure.host_error   ? host_error_text(failure.code)
                                                    : failure_text(static_cast<SuiteFailure>(failure.code));
        fatal_report(failure.code, said.c_str(), reason, failure.note.c_str());
    }
    if (failure.host_error)
        fatal_host_error(failure.code, said.c_str());
    fatal_error(static_cast<SuiteFailure>(failure.code), said.c_str());
}

void end_run_if(const Failure& failure)
{
    if (failure.failed())
        end_run(failure);
}
