// The program sets under test.
#include <gtest/gtest.h>

#include "program_sets.h"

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
        EXPECT_EQ(word == ">" ? std::string::npos : word.find_first_of(" \t\"'&|<>^%$;()"), std::string::npos)
            << word << " would need quoting";
        line += (line.empty() ? "" : " ") + word;
    }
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
    sets.push_back({"Linux", {}, {}, {"/bin/sh", "-c"}, MAPMERGE_PATH, TIMMERGE_PATH, MAPDUMP_PATH});
#if defined(WINE_COMMAND)
    // Wine reads the arguments in the locale's character set: UTF-8, as the tests write them.
    sets.push_back({"Wine", {WINE_COMMAND}, {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all", "LC_ALL=C.UTF-8"},
                    {"cmd", "/c"},
                    WINE_PROGRAM_DIR "/mapmerge.exe", WINE_PROGRAM_DIR "/timmerge.exe",
                    WINE_PROGRAM_DIR "/mapdump.exe"});
#endif
    return sets;
}

void PrintTo(const ProgramSet& set, std::ostream* out)
{
    *out << set.name;
}

std::string program_set_name(const ::testing::TestParamInfo<ProgramSet>& info)
{
    return info.param.name;
}
