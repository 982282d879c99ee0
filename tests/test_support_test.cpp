// The program runner the other tests rely on: a known environment and a time limit.
#include <csignal>
#include <cstdlib>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sstream>

#include "test_support.h"

namespace {

// Keeps repeated matches, so a variable passed twice gives two entries and fails the comparison
// with a single one.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix))
            found.push_back(line);
    return found;
}

}

TEST(RunProgram, GivenVariablesReplaceInheritedOnesAndTheProgramsOwnAreCleared)
{
    // What a developer's shell may hold.
    setenv("MAPTOOLS_DISPLAY", "none", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    // LC_ALL outranks LANG, so if it were inherited, the LANG given below would have no effect in
    // the program.
    setenv("LC_ALL", "C", 1);
    setenv("TERM", "dumb", 1);
    setenv("MAPTOOLS_TEST_KEPT", "yes", 1);
    RunOptions options;
    options.env = {"MAPTOOLS_DISPLAY=pbm:given.pbm", "LANG=C.UTF-8"};
    // Without arguments env prints its own environment, one NAME=value to a line, which shows just
    // what the runner handed over.
    ProgramRun run = run_program("/usr/bin/env", {}, options);
    // Removed before the first assertion, because a failed ASSERT_EQ returns at once and would
    // leave these set for later tests in the process.
    for (const char* name : {"MAPTOOLS_DISPLAY", "LANG", "LC_ALL", "TERM", "MAPTOOLS_TEST_KEPT"})
        unsetenv(name);

    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(lines_starting(run.out, "MAPTOOLS_DISPLAY="), std::vector<std::string>{"MAPTOOLS_DISPLAY=pbm:given.pbm"});
    EXPECT_EQ(lines_starting(run.out, "LANG="), std::vector<std::string>{"LANG=C.UTF-8"});
    EXPECT_TRUE(lines_starting(run.out, "LC_").empty());
    EXPECT_TRUE(lines_starting(run.out, "TERM=").empty());
    EXPECT_EQ(lines_starting(run.out, "MAPTOOLS_TEST_KEPT="), std::vector<std::string>{"MAPTOOLS_TEST_KEPT=yes"});
}

TEST(RunProgram, ProgramPastItsTimeLimitIsKilledAndFailsTheTest)
{
    RunOptions options;
    options.time_limit_seconds = 1;
    ProgramRun run;
    // The runner records the failure itself, so the macro has to catch it or this test would fail
    // too. The sleep is a child of the shell and shares its output, so a process holding that
    // output can outlive the shell.
    EXPECT_NONFATAL_FAILURE(run = run_program("/bin/sh", {"-c", "sleep 60 & wait"}, options), "was killed");
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.signal, SIGKILL);
}
