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

std::vector<ProgramSet> program_sets()
{
    std::vector<ProgramSet> sets;
    sets.push_back({"Linux", {}, {}, MAPMERGE_PATH, TIMMERGE_PATH, MAPDUMP_PATH});
#if defined(WINE_COMMAND)
    // Wine reads the arguments in the locale's character set: UTF-8, as the tests write them.
    sets.push_back({"Wine", {WINE_COMMAND}, {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all", "LC_ALL=C.UTF-8"},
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
