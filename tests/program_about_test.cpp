// --help and --version on every program, and only as the sole argument.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "program_sets.h"
#include "test_support.h"

namespace {

// Runs the programs with --help and --version and checks exit status, output and error text. The
// parameterised tests repeat for each ProgramSet, picking the program through a pointer to member,
// while the viewers and the editor are started directly by path. Both routes meet in
// expect_help_and_version, which strips carriage returns first so that one expected text serves
// every host.
class ProgramAbout : public ::testing::TestWithParam<ProgramSet> {};

INSTANTIATE_TEST_SUITE_P(Hosts, ProgramAbout, ::testing::ValuesIn(program_sets()), program_set_name);

struct Named {
    const char* name;
    // A member pointer rather than a path, so one table serves every set: GetParam() supplies the
    // object it is applied to.
    const std::string ProgramSet::*program;
};

const Named FILE_PROGRAMS[] = {
    {"mapmerge", &ProgramSet::mapmerge},
    {"timmerge", &ProgramSet::timmerge},
    {"mapdump", &ProgramSet::mapdump},
    {"mapdiff", &ProgramSet::mapdiff},
};

// The output lines without their ends, which are CR LF on Windows.
std::string plain(std::string text)
{
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// Every line of the help fits a terminal of 80 columns.
void expect_narrow(const std::string& name, const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 79u) << name << ": " << line;
        // A last line without a newline gives npos; substr has then already taken the rest of the
        // text, and start moves to the end to stop the loop.
        start = end == std::string::npos ? text.size() : end + 1;
    }
}

void expect_help_and_version(const std::string& name, const ProgramRun& help, const ProgramRun& version)
{
    expect_narrow(name, plain(help.out));
    EXPECT_EQ(help.status, 0) << name << help.err;
    EXPECT_EQ(help.err, "") << name;
    std::string text = plain(help.out);
    // Searching backwards from position 0 can match only at the very start, so text before the
    // usage line fails the test.
    EXPECT_EQ(text.rfind("Usage: " + name + " ", 0), 0u) << text;
    EXPECT_NE(text.find("  --version  show the version and exit\n"), std::string::npos) << text;
    EXPECT_NE(text.find("man " + name + ";"), std::string::npos) << text;
    EXPECT_EQ(version.status, 0) << name << version.err;
    EXPECT_EQ(plain(version.out), name + " (maptools) " MAPTOOLS_VERSION_TEXT "\n");
}

TEST_P(ProgramAbout, HelpAndVersionOnStandardOutput)
{
    for (const Named& program : FILE_PROGRAMS)
        expect_help_and_version(program.name, GetParam().run(program.program, {"--help"}),
                                GetParam().run(program.program, {"--version"}));
}

TEST_P(ProgramAbout, OnlyTheSoleArgumentIsAnOption)
{
    ScratchDir dir;
    // The file lies in the scratch folder and is passed by its full path, while the bare --help
    // beside it is looked up in the working directory. That first name is therefore the one that
    // cannot be opened.
    std::string map = dir.file("--help", "");
    // Beside other arguments --help is a file name, as it always was.
    ProgramRun run = GetParam().run(&ProgramSet::mapmerge, {"--help", map});
    EXPECT_EQ(run.status, 2);
    // Compared without plain(), so the CR LF ending is expected from the Linux program too.
    EXPECT_EQ(run.err, "Could not open input hex file: No such file or directory\r\n");
    EXPECT_EQ(run.out, "");
    run = GetParam().run(&ProgramSet::mapdiff, {"--version", "--help"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // A file named --help is ./--help.
    run = GetParam().run(&ProgramSet::mapdump, {dir.path() + "/--help"});
    // The file is empty, so this also expects an empty map to be dumped without error.
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_P(ProgramAbout, HelpThatCannotBeWrittenIsAFailure)
{
    RunOptions full;
    // Every write to this device fails for want of space, so a program that ignored the result
    // would still exit with 0.
    full.stdout_path = "/dev/full";
    ProgramRun run = GetParam().run(&ProgramSet::mapmerge, {"--help"}, full);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err, "");
}

#if MAPTOOLS_VIEWERS
TEST(ProgramAboutTerminal, ViewersAndEditor)
{
    const std::vector<std::pair<std::string, std::string>> programs = {
        {"fuelcols", FUELCOLS_PATH}, {"fuelrows", FUELROWS_PATH},
#ifdef MAPEDIT_PATH
        {"mapedit", MAPEDIT_PATH},
#endif
#ifdef MAPEMU_PATH
        {"mapemu", MAPEMU_PATH},
#endif
    };
    for (const auto& [name, path] : programs)
        expect_help_and_version(name, run_program(path, {"--help"}), run_program(path, {"--version"}));
}
#endif

}
