#include "failure.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string line(const char* message, const char* text)
{
    return std::string(message) + ": " + text + "\r\n";
}

}

TEST(FatalError, SuiteFailuresHaveFixedTexts)
{
    struct Case {
        SuiteFailure failure;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {SuiteFailure::NoSuchFile, 2, "No such file or directory"},
        {SuiteFailure::InvalidArgument, 22, "Invalid argument"},
        {SuiteFailure::Incomplete, 23, ""},
        {SuiteFailure::OutOfRange, 34, "Result too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EXIT(fatal_error(c.failure, "Some message"), ::testing::ExitedWithCode(c.status),
                    ::testing::Eq(line("Some message", c.text)));
    }
}

// The same numbers from the host carry the host's words: glibc says
// "Numerical result out of range" for ERANGE where the suite says "Result too large".
TEST(FatalError, HostErrorsHaveTheHostsTexts)
{
    for (int number : {ENOENT, EINVAL, ENFILE, ERANGE, ENOSPC, EBADF}) {
        SCOPED_TRACE(number);
        std::string text = std::strerror(number);
        ASSERT_FALSE(text.empty());
        EXPECT_EXIT(fatal_host_error(number, "Could not read input hex file"), ::testing::ExitedWithCode(number),
                    ::testing::Eq(line("Could not read input hex file", text.c_str())));
    }
}

TEST(FatalError, HostFailureWithoutANumberIsNoSuccess)
{
    for (int number : {0, -1, 256}) {
        SCOPED_TRACE(number);
        EXPECT_EXIT(fatal_host_error(number, "Could not write output hex file"), ::testing::ExitedWithCode(EIO),
                    ::testing::Eq(line("Could not write output hex file", std::strerror(EIO))));
    }
}

TEST(FatalError, LongMessageStillEndsItsLine)
{
    std::string message(2000, 'm');
    EXPECT_EXIT(fatal_error(SuiteFailure::OutOfRange, message.c_str()), ::testing::ExitedWithCode(34),
                "mmm\r\n$");
}

// Code 34 from the suite and ERANGE from the host end with the same status but
// different reasons, also when the failure is carried back first.
TEST(FatalError, CarriedFailuresKeepTheirKind)
{
    EXPECT_EXIT(end_run_if(Failure {SuiteFailure::OutOfRange, "m"}), ::testing::ExitedWithCode(34),
                ::testing::Eq(line("m", "Result too large")));
    EXPECT_EXIT(end_run_if(Failure::host(ERANGE, "m")), ::testing::ExitedWithCode(ERANGE),
                ::testing::Eq(line("m", std::strerror(ERANGE))));
    EXPECT_EXIT(end_run_if(Failure::host(0, "m")), ::testing::ExitedWithCode(EIO),
                ::testing::Eq(line("m", std::strerror(EIO))));
    end_run_if(Failure {});
}

// The screen shows text(), standard error the same words and, for the suite's
// own failures, the fixed text; the suffix names which input it was.
TEST(FatalError, FailureIsWordedAlikeOnTheScreenAndAtTheEnd)
{
    const struct {
        Failure failure;
        const char* suffix;
        std::string shown;
        int status;
        std::string written;
    } cases[] = {
        {{SuiteFailure::NoSuchFile, "Could not open input file"}, " A", "Could not open input file A", 2,
         line("Could not open input file A", "No such file or directory")},
        {Failure::host(EACCES, "Could not read input file"), " (the reference)",
         std::string("Could not read input file (the reference): ") + std::strerror(EACCES), EACCES,
         line("Could not read input file (the reference)", std::strerror(EACCES))},
        {{SuiteFailure::Incomplete, "Could not save"}, "", "Could not save", 23, line("Could not save", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(c.failure.text(c.suffix), c.shown);
        EXPECT_EXIT(end_run(c.failure, c.suffix), ::testing::ExitedWithCode(c.status), ::testing::Eq(c.written));
    }
}

// A shell sees the low 8 bits: 257 would read as mapdiff's "they differ".
TEST(FatalError, ResultStatusesAreKeptForResults)
{
    EXPECT_EQ(off_result_statuses(Failure::host(257, "m")).code, EIO);
    EXPECT_EQ(off_result_statuses(Failure::host(513, "m")).code, EIO);
    EXPECT_EQ(off_result_statuses(Failure::host(EACCES, "m")).code, EACCES);
    EXPECT_EQ(off_result_statuses(Failure::host(258, "m")).code, 258);
    Failure missing = off_result_statuses({SuiteFailure::NoSuchFile, "m"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_FALSE(missing.host_error);
    EXPECT_FALSE(off_result_statuses({}).failed());
}
