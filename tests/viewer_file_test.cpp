// The viewers' picture files on every host: the Windows viewers write the
// bytes the Linux ones write, and say in one line how to get a picture.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "program_sets.h"
#include "test_support.h"

namespace {

// Runs the viewers of each host in program_sets() and holds them to the Linux results. One test
// has a host and the Linux set draw the same map with the same settings and compares the picture
// files byte by byte. The other covers the hosts with a prefix, where no graph appears in the
// console and a single line names the file settings instead. Hosts without viewers skip both
// tests.
class ViewerFiles : public ::testing::TestWithParam<ProgramSet> {};

INSTANTIATE_TEST_SUITE_P(Hosts, ViewerFiles, ::testing::ValuesIn(program_sets()), program_set_name);

#ifdef MAPTOOLS_VIEWERS
TEST_P(ViewerFiles, PicturesAreTheSameBytesOnEveryHost)
{
    const ProgramSet& host = GetParam();
    if (host.fuelcols.empty())
        GTEST_SKIP() << "no viewers in this build";
    ScratchDir dir;
    std::string map = dir.file("map.txt", read_file(EXAMPLES_DIR "/map.txt"));
    // The first entry of program_sets() has to be the Linux set, as it supplies the reference
    // pictures.
    ProgramSet linux_host = program_sets().front();
    for (const auto& viewer : {&ProgramSet::fuelcols, &ProgramSet::fuelrows}) {
        for (const char* kind : {"svg", "pbm"}) {
            for (const char* colours : {"2", "16"}) {
                SCOPED_TRACE(std::string(kind) + " in " + colours + " colours, " + host.*viewer);
                RunOptions options;
                // The line feed ends the viewer's wait after drawing.
                options.stdin_data = "\n";
                options.env = {std::string("MAPTOOLS_DISPLAY=") + kind + ":" + dir.path() + "/here." + kind,
                               std::string("MAPTOOLS_COLOURS=") + colours};
                ProgramRun run = host.run(viewer, {map}, options);
                ASSERT_EQ(run.status, 0) << run.err;
                // Only the display entry is replaced, so the colour setting at index 1 stays the
                // same for both runs.
                options.env[0] = std::string("MAPTOOLS_DISPLAY=") + kind + ":" + dir.path() + "/linux." + kind;
                ProgramRun reference = linux_host.run(viewer, {map}, options);
                ASSERT_EQ(reference.status, 0) << reference.err;
                EXPECT_EQ(read_file(dir.path() + "/here." + kind), read_file(dir.path() + "/linux." + kind));
            }
        }
    }
}
#endif

// Windows has no graph in the console yet: one line says how to write it to a file.
TEST_P(ViewerFiles, WindowsConsoleSaysHowToWriteTheGraph)
{
    const ProgramSet& host = GetParam();
    if (host.fuelcols.empty() || host.prefix.empty())
        GTEST_SKIP() << "Windows viewers only";
    ScratchDir dir;
    RunOptions options;
    options.stdin_data = "\n";
    ProgramRun run = host.run(&ProgramSet::fuelcols, {dir.file("map.txt", read_file(EXAMPLES_DIR "/map.txt"))}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "The graph is not drawn in a Windows console: MAPTOOLS_DISPLAY=svg:FILE (or pbm:FILE) "
                       "writes it to a file\r\n");
    options.env = {"MAPTOOLS_DISPLAY=png:" + dir.path() + "/fuel.png"};
    // Uses the map.txt that the first run left in the scratch directory. PNG is not among the
    // formats listed for these hosts, so the setting itself is refused with status 22.
    run = host.run(&ProgramSet::fuelrows, {dir.path() + "/map.txt"}, options);
    EXPECT_EQ(run.status, 22);
    EXPECT_EQ(run.err, "Unknown MAPTOOLS_DISPLAY (none, pbm:PATH, svg:PATH): Invalid argument\r\n");
}

}
