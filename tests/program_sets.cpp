// The program sets under test.
#include <gtest/gtest.h>

#include "program_sets.h"

// Starts a program from a set, directly or through the host's shell, and builds the list of sets
// the tests run over. The member pointer selects the path, and the set adds its own command prefix
// and environment, so callers need not know the host. The Windows set is added only when
// WINE_COMMAND is defined.
ProgramRun ProgramSet::run(const std::string ProgramSet::*program, const std::vector<std::string>& args,
                           RunOptions options) const
{
    options.command_prefix = prefix;
    options.env.insert(options.env.end(), env.begin(), env.end());
    return run_program(this->*program, args, options);
}

ProgramRun ProgramSet::run_in_shell(const std::string ProgramSet::*program, const std::vector<std::string>& args,
                                    const std::string& output) const
{
    std::vector<std::string> words = {this->*program};
    words.insert(words.end(), args.begin(), args.end());
    words.push_back(">");
    words.push_back(output);
    std::string line;
    for (const std::string& word : words) {
        // The lone > is exempt because the shell has to see it as the redirection. A failed check
        // is reported but does not stop the run.
        EXPECT_EQ(word == ">" ? std::string::npos : word.find_first_of(" \t\"'&|<>^%$;()"), std::string::npos)
            << word << " would need quoting";
        line += (line.empty() ? "" : " ") + word;
    }
    // The first word of shell is the program to start and the rest are its options. The whole line
    // follows as a single argument, as in /bin/sh -c "mapdump in > out".
    std::vector<std::string> shell_args(shell.begin() + 1, shell.end());
    shell_args.push_back(line);
    RunOptions options;
    options.command_prefix = prefix;
    options.env = env;
    return run_program(shell.front(), shell_args, options);
}

std::vector<ProgramSet> program_sets()
{
    std::vector<ProgramSet> sets;
    ProgramSet linux_set;
    linux_set.name = "Linux";
    linux_set.shell = {"/bin/sh", "-c"};
    linux_set.mapmerge = MAPMERGE_PATH;
    linux_set.timmerge = TIMMERGE_PATH;
    linux_set.mapdump = MAPDUMP_PATH;
    linux_set.mapdiff = MAPDIFF_PATH;
    linux_set.mapemu = MAPEMU_PATH;
#ifdef MAPTOOLS_VIEWERS
    linux_set.fuelcols = FUELCOLS_PATH;
    linux_set.fuelrows = FUELROWS_PATH;
#endif
    linux_set.read_error_status = 5;
    linux_set.read_error_text = "Input/output error";
    sets.push_back(linux_set);
#if defined(WINE_COMMAND)
    ProgramSet wine_set;
    wine_set.name = "Wine";
    wine_set.prefix = {WINE_COMMAND};
    // Wine reads the arguments in the locale's character set: UTF-8, as the tests write them.
    wine_set.env = {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all", "LC_ALL=C.UTF-8"};
    wine_set.shell = {"cmd", "/c"};
    wine_set.mapmerge = WINE_PROGRAM_DIR "/mapmerge.exe";
    wine_set.timmerge = WINE_PROGRAM_DIR "/timmerge.exe";
    wine_set.mapdump = WINE_PROGRAM_DIR "/mapdump.exe";
    wine_set.mapdiff = WINE_PROGRAM_DIR "/mapdiff.exe";
    wine_set.mapemu = WINE_PROGRAM_DIR "/mapemu.exe";
    wine_set.fuelcols = WINE_PROGRAM_DIR "/fuelcols.exe";
    wine_set.fuelrows = WINE_PROGRAM_DIR "/fuelrows.exe";
    wine_set.read_error_status = 22;
    wine_set.read_error_text = "Invalid argument";
    sets.push_back(wine_set);
#endif
    return sets;
}

// googletest finds this overload by argument-dependent lookup.
void PrintTo(const ProgramSet& set, std::ostream* out)
{
    *out << set.name;
}

std::string program_set_name(const ::testing::TestParamInfo<ProgramSet>& info)
{
    // Becomes part of the test's name, so it has to be unique among the sets and made of letters,
    // digits or underscores.
    return info.param.name;
}
