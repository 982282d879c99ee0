// The picture file writer on its own: signals while a temporary file exists,
// and libpng's failures without libpng's words.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "atomic_file.h"
#include "graphics_surface.h"
#include "png_picture.h"
#include "test_support.h"

// Exercises AtomicFile on real files in scratch folders, then PNG writing onto a device that is
// always full. A save runs open, writes to stream(), commit: the target keeps its old content
// until commit, and an AtomicFile destroyed without one leaves it so. The AtomicFile tests then
// list the folder or read the target back, so a leftover temporary file shows as an extra name.
TEST(PictureFile, SignalThatEndsTheProcessWaitsUntilNoTemporaryFileIsLeft)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (bool committed : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (committed ? ", committed" : ", given up"));
            ScratchDir dir;
            std::string path = dir.file("graph.pbm", "old picture");
            // The block runs in a child process, and the parent inspects the folder once it is
            // dead. raise() has to return with the signal still pending, or the committed case
            // would find the old picture. The signal then ends the child after commit, or after
            // the destructor when given up. The exit codes 1 and 2 mark failed steps, which
            // KilledBySignal rejects.
            EXPECT_EXIT(
                {
                    AtomicFile file;
                    if (!file.open(path))
                        _exit(1);
                    std::fputs("new picture", file.stream());
                    raise(sig);
                    if (committed && !file.commit())
                        _exit(2);
                },
                testing::KilledBySignal(sig), "");
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"graph.pbm"});
            EXPECT_EQ(read_file(path), committed ? "new picture" : "old picture");
        }
    }
}

TEST(PictureFile, OnlyARegularFileIsReplacedAndNothingElseIsTouched)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() + "/pictures");
    // Nobody reads this FIFO, so an open for writing that waited for a reader would hang the test.
    ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
    // A relative target is resolved from the link's own folder, so this leads to the FIFO above.
    std::filesystem::create_symlink("fifo", dir.path() + "/link");
    const struct {
        const char* name;
        int error;
    } cases[] = {{"pictures", EISDIR}, {"fifo", EINVAL}, {"link", EINVAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtomicFile file;
        // Cleared so that a value left by the case before cannot pass for this one.
        errno = 0;
        EXPECT_FALSE(file.open(dir.path() + "/" + c.name));
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(file.stream(), nullptr);
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fifo", "link", "pictures"}));

    // "-" is a file's name here, not standard output.
    std::string dash = dir.file("-", "old");
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    AtomicFile file;
    bool opened = file.open("-");
    // Restored before the assertion, which returns on failure and would leave later tests in a
    // scratch folder about to go. It also means commit runs from another folder than open did, and
    // must still replace the right file.
    std::filesystem::current_path(here);
    ASSERT_TRUE(opened);
    EXPECT_NE(file.stream(), stdout);
    std::fputs("new", file.stream());
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(read_file(dash), "new");
}

// A temporary file a killed writer left (SIGKILL cannot be held) is removed by
// the next save in its folder; a live writer's, a fresh one and anything not
// of our making stay.
TEST(PictureFile, AStaleTemporaryFileIsRemovedByTheNextSave)
{
    ScratchDir dir;
    auto aged = [&](const std::string& name, int seconds_old) {
        std::string path = dir.file(name, "half a picture");
        struct timespec times[2] = {{time(nullptr) - seconds_old, 0}, {time(nullptr) - seconds_old, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return path;
    };
    aged(".maptools-Stale123", 120);
    aged(".maptools-Fresh123", 5);
    std::string held = aged(".maptools-Held1234", 120);
    // Old enough and with the right prefix, but with five characters after the dash where the
    // removed name has eight.
    aged(".maptools-short", 120);
    aged("maptools-NotOurs12", 120);
    // The link itself is new while the file it leads to is 120 seconds old, so its age depends on
    // whether the link is followed.
    std::filesystem::create_symlink(held, dir.path() + "/.maptools-Linked12");
    int holder = open(held.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // A flock lock belongs to the open file description, so it conflicts with one tried through
    // another open even in this same process. Closing holder drops it, hence the close after
    // commit.
    ASSERT_EQ(flock(holder, LOCK_EX), 0) << "a writer still at work";

    AtomicFile file;
    ASSERT_TRUE(file.open(dir.path() + "/graph.pbm"));
    std::fputs("P4\n", file.stream());
    ASSERT_TRUE(file.commit());
    close(holder);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string> {".maptools-Fresh123", ".maptools-Held1234",
                                                                ".maptools-Linked12", ".maptools-short", "graph.pbm",
                                                                "maptools-NotOurs12"}));
}

TEST(PictureFile, LibpngFailureIsSilentAndKeepsTheReason)
{
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Unbuffered, so the failure happens inside libpng rather than at our flush.
    std::setvbuf(full, nullptr, _IONBF, 0);
    GraphicsSurface surface;
    gfx_set_mode(surface, MODE_HIRES);
    testing::internal::CaptureStderr();
    errno = 0;
    bool written = write_png_picture(full, surface);
    // Saved at once, because reading the captured text and closing the stream may both change
    // errno.
    int reason = errno;
    std::string said = testing::internal::GetCapturedStderr();
    std::fclose(full);
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, ENOSPC);
    EXPECT_EQ(said, "");
}
