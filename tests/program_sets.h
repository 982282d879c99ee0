// The file programs as each build made them, and how each is started, so one
// table of cases runs against the Linux programs and the Windows ones alike.
#pragma once

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "test_support.h"

struct ProgramSet {
    std::string name;                 // the test instance's name
    std::vector<std::string> prefix;  // the command the program runs under, if any
    std::vector<std::string> env;     // what that command needs
    std::vector<std::string> shell;   // runs a command line: sh, or cmd under Wine
    std::string mapmerge;
    std::string timmerge;
    std::string mapdump;
    std::string mapdiff;
    std::string mapemu;
    std::string fuelcols; // empty where the build made no viewers
    std::string fuelrows;
    // What the host says when a file opens but cannot be read (/proc/self/mem):
    // Linux's read fails with EIO, Windows refuses the read with EINVAL.
    int read_error_status;
    std::string read_error_text;

    ProgramRun run(const std::string ProgramSet::*program, const std::vector<std::string>& args,
                   RunOptions options = {}) const;
    // "program args > output" typed into the host's shell, which opens the
    // output itself. Paths must need no quoting.
    ProgramRun run_in_shell(const std::string ProgramSet::*program, const std::vector<std::string>& args,
                            const std::string& output) const;
};

// The Linux build's programs, then the Windows build's under Wine when the
// build was configured with MAPTOOLS_WINE.
std::vector<ProgramSet> program_sets();

// Names the set in test names and failure messages.
void PrintTo(const ProgramSet& set, std::ostream* out);
std::string program_set_name(const ::testing::TestParamInfo<ProgramSet>& info);
