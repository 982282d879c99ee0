// The picture file writer on its own: signals while a temporary file exists,
// and libpng's failures without libpng's words.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "atomic_file.h"
#include "graphics_surface.h"
#include "png_picture.h"
#include "test_support.h"

TEST(PictureFile, SignalThatEndsTheProcessWaitsUntilNoTemporaryFileIsLeft)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (bool committed : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (committed ? ", committed" : ", given up"));
            ScratchDir dir;
            std::string path = dir.file("graph.pbm", "old picture");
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
    int reason = errno;
    std::string said = testing::internal::GetCapturedStderr();
    std::fclose(full);
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, ENOSPC);
    EXPECT_EQ(said, "");
}
