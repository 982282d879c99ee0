// A file opened, edited, saved and refused, on the file system.
#include "edit_session.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

// Timing values with an upper- and a lower-case digit, a note on the first
// row; the fuel rows in every written form, a Ctrl-Z and text after it.
std::string mixed_map()
{
    // The fuel rows are left out here because the loop below writes them by hand. An upper-case
    // first digit with a lower-case second one shows whether a save leaves the spelling of
    // untouched values alone.
    std::string text = map_text({.timing = [](int r, int c) { return 16 * r + c; },
                                 .fuel_rows = 0,
                                 .blank_before_fuel = true,
                                 .written = [](int v) { return std::string {"0123456789ABCDEF"[v >> 4], "0123456789abcdef"[v & 15]}; },
                                 .note = [](MapTable, int r) { return std::string(r == 0 ? "   ; idle" : ""); }});
    // Each row has eight words for nine columns, as 0A0B holds two values without a space. The
    // tests compare whole files, so the signs, the prefix and the text after the Ctrl-Z must all
    // survive a save.
    for (int r = 0; r < 9; ++r)
        text += "0x40 -1 +5 7 0A0B 0c 0D 0e\r\n";
    return text + "\x1A" + "tail";
}

const Cell first_timing {MapTable::Timing, 0, 0};
// The fuel rows are alike, so a cell in row 3 shows that the right row is rewritten and not the
// first with the same text.
const Cell fuel_minus_one {MapTable::Fuel, 3, 1};

// Follows links and drops the file type bits, keeping the permission, set-id and sticky bits.
mode_t mode_of(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

}

TEST(EditSession, EditsSavesAndKnowsWhatIsUnsaved)
{
    ScratchDir dir;
    std::string path = dir.file("map.txt", mixed_map());
    EditSession session;
    ASSERT_FALSE(session.open(path).failed());
    EXPECT_EQ(session.byte(fuel_minus_one), 0xFF);
    EXPECT_EQ(session.opened_value(fuel_minus_one), -1);
    EXPECT_FALSE(session.unsaved());

    EXPECT_EQ(session.edit(Selection::single(first_timing), EditOperation::add(0x20)).size(), 1u);
    EXPECT_EQ(session.edit(Selection::single(fuel_minus_one), EditOperation::add(-1)).size(), 1u);
    // The byte is FE already after FF less one, so this adds no step and two undos are enough
    // further down.
    EXPECT_TRUE(session.edit(Selection::single(fuel_minus_one), EditOperation::set(0xFE)).empty());
    EXPECT_TRUE(session.changed(first_timing));
    EXPECT_FALSE(session.changed({MapTable::Timing, 0, 1}));
    EXPECT_TRUE(session.unsaved());

    ASSERT_FALSE(session.save().failed());
    std::string expected = mixed_map();
    expected.replace(expected.find("00"), 2, "20");
    // 0x40 occurs once in a fuel row, so the first hit after the heading is row 0 and three more
    // searches lead to row 3.
    std::size_t row3 = expected.find("0x40", expected.find("Fuel"));
    for (int r = 0; r < 3; ++r)
        row3 = expected.find("0x40", row3 + 1);
    // Two characters replace two, so row3 is still the right offset when the text is built again
    // below.
    expected.replace(expected.find("-1", row3), 2, "FE");
    EXPECT_EQ(read_file(path), expected);
    EXPECT_FALSE(session.unsaved());
    // A save makes the written bytes the new base for changed and unsaved, while opened_value
    // keeps what was read at the start.
    EXPECT_FALSE(session.changed(first_timing));
    EXPECT_EQ(session.opened_value(first_timing), 0) << "as opened, not as saved";
    EXPECT_EQ(session.document().field_text(fuel_minus_one), "FE");

    // Undo after a save: unsaved again, and saving gives the first text back.
    ASSERT_NE(session.undo(), nullptr);
    ASSERT_NE(session.undo(), nullptr);
    EXPECT_TRUE(session.unsaved());
    ASSERT_FALSE(session.save().failed());
    std::string back = mixed_map();
    back.replace(back.find("-1", row3), 2, "FF"); // the -1 was rewritten once
    EXPECT_EQ(read_file(path), back);
    // The directory holds just the map, so neither save left a working file behind.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string> {"map.txt"});
}

TEST(EditSession, SavesThroughALinkAndKeepsTheMode)
{
    ScratchDir dir;
    std::string target = dir.file("map.txt", mixed_map());
    // 0640 is neither the 0600 that mkstemp gives nor the usual 0644 of a new file, so a
    // replacement that didn't take over the mode would show.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    std::filesystem::create_directory(dir.path() + "/links");
    std::string link = dir.path() + "/links/current.txt";
    // The target is relative to the link's own directory, so it resolves wrongly if taken from the
    // working directory.
    ASSERT_EQ(symlink("../map.txt", link.c_str()), 0);

    EditSession session;
    ASSERT_FALSE(session.open(link).failed());
    session.edit(Selection::between(first_timing, {MapTable::Timing, 0, 14}), EditOperation::set(0x33));
    ASSERT_FALSE(session.save().failed());

    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    // The whole first row is rewritten, yet its note and the CR LF behind it stay.
    EXPECT_NE(read_file(target).find("33 33 33 33 33 33 33 33 33 33 33 33 33 33 33   ; idle\r\n"), std::string::npos);
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string> {"links", "map.txt"}));
}

TEST(EditSession, AFailedWriteLeavesTheFileWhole)
{
    ScratchDir dir;
    std::string path = dir.file("map.txt", mixed_map());
    EditSession session;
    ASSERT_FALSE(session.open(path).failed());
    session.edit(Selection::single(first_timing), EditOperation::set(0x99));

    // A file size limit fails the write for root too.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered, which a process may raise again without privileges. The map
    // is longer than 100 bytes, so the write must fail partway.
    small.rlim_cur = 100;
    // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with EFBIG instead.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Failure error = session.save();
    // Limit and signal handling belong to the whole process, so both are put back before the first
    // check, and the signal last, while it can still arrive.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_TRUE(error.failed());
    EXPECT_TRUE(error.host_error);
    EXPECT_EQ(error.code, EFBIG);
    EXPECT_EQ(error.text(), "Could not save: File too large");
    EXPECT_EQ(read_file(path), mixed_map());
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string> {"map.txt"}) << "no temporary file left";
    EXPECT_TRUE(session.unsaved());
    // The failed save left the file as it was read, so this one isn't refused as a change by
    // another program.
    EXPECT_FALSE(session.save().failed()) << "a later save still can";
}

TEST(EditSession, SavesAGluedValueApartAndRefusesWhatIsNoFile)
{
    ScratchDir dir;
    std::string text = mixed_map();
    // 5-3 reads as two values, 5 and -3, which fill the same two cells as the words it replaces.
    text.replace(text.find("0x40 -1"), 7, "5-3");
    std::string path = dir.file("map.txt", text);
    EditSession session;
    ASSERT_FALSE(session.open(path).failed());
    session.edit(Selection::single({MapTable::Fuel, 0, 1}), EditOperation::set(0x10));
    Failure error = session.save();
    EXPECT_FALSE(error.failed()) << error.text();
    std::string expected = text;
    // Writing 10 straight over the -3 would give 510, a different text, so the save puts a space
    // between them.
    expected.replace(expected.find("5-3"), 3, "5 10");
    EXPECT_EQ(read_file(path), expected);

    // The file turned into a FIFO while open: it stays one, unwritten.
    EditSession other;
    std::string fifo = dir.file("fifo.txt", mixed_map());
    ASSERT_FALSE(other.open(fifo).failed());
    other.edit(Selection::single(first_timing), EditOperation::set(0x10));
    ASSERT_EQ(unlink(fifo.c_str()), 0);
    // Opening a FIFO normally waits for the other end, so a save that opened it before checking
    // its type would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(other.save().text(), "Can save only to a regular file");
}

TEST(EditSession, AFileNamedMinusIsAFile)
{
    ScratchDir dir;
    dir.file("-", mixed_map());
    auto cwd = std::filesystem::current_path();
    // The bare name has to be passed, as many programs take it for standard input; a full path
    // would not test that.
    std::filesystem::current_path(dir.path());
    EditSession session;
    Failure opened = session.open("-");
    session.edit(Selection::single(first_timing), EditOperation::set(0x12));
    Failure saved = session.save();
    // ASSERT leaves the test at once, so the results are kept and checked only after the working
    // directory is restored for the tests that follow.
    std::filesystem::current_path(cwd);
    ASSERT_FALSE(opened.failed());
    ASSERT_FALSE(saved.failed());
    EXPECT_EQ(read_file(dir.path() + "/-").substr(8, 2), "12");
}

TEST(EditSession, RefusesAtStartWhatMapmergeRefuses)
{
    ScratchDir dir;
    std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // With host_error set, code is the system's errno and text ends with its message, as with 5,
    // EIO. Otherwise the code and message are the program's own. On Linux /proc/self/mem passes
    // for a regular file and opens, but reading at address 0 fails, which reaches the read error.
    const struct {
        std::string path;
        int code;
        bool host_error;
        std::string text;
    } cases[] = {
        {dir.file("short.txt", "01 02 03 04 05 06 07 08 09\n"), 23, false,
         "Could not locate all timing and fuel data in text file"},
        {dir.path() + "/missing.txt", 2, false, "Could not open input text file"},
        {dir.path(), 2, false, "Could not open input text file"},
        {fifo, 22, false, "Can edit only a regular file"},
        {"/proc/self/mem", 5, true, "Could not read input text file: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EditSession session;
        Failure error = session.open(c.path);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.host_error, c.host_error);
        EXPECT_EQ(error.text(), c.text);
    }
}

TEST(EditSession, AFileWrittenByAnotherProgramIsNotOverwrittenUnasked)
{
    ScratchDir dir;
    std::string path = dir.file("map.txt", mixed_map());
    EditSession session;
    ASSERT_FALSE(session.open(path).failed());
    session.edit(Selection::single(first_timing), EditOperation::set(0x44));
    EXPECT_FALSE(session.changed_on_disk());

    // Each foreign version is longer than the one before, so the change shows in the size even if
    // the timestamps are equal.
    std::string theirs = mixed_map() + "; a note another editor added\r\n";
    dir.file("map.txt", theirs);
    EXPECT_TRUE(session.changed_on_disk());
    const std::string refusal = "Could not save: the file changed since it was read; saving again writes over it";
    // A refused save remembers the version it refused. Only a second save against that same
    // version goes through, so the user has been told of exactly what is overwritten.
    EXPECT_EQ(session.save().text(), refusal);
    EXPECT_EQ(read_file(path), theirs);

    // Written again meanwhile: refused again, as it is new to the user.
    theirs += "; and another\r\n";
    dir.file("map.txt", theirs);
    EXPECT_EQ(session.save().text(), refusal);
    EXPECT_EQ(read_file(path), theirs);

    ASSERT_FALSE(session.save().failed()) << "saving again";
    EXPECT_EQ(read_file(path).substr(8, 2), "44");
    // The session's own write becomes the version to compare with, so it doesn't count as a
    // foreign change.
    EXPECT_FALSE(session.changed_on_disk());

    dir.file("map.txt", theirs + "; a third\r\n");
    session.edit(Selection::single(first_timing), EditOperation::set(0x46));
    // Passing true skips the refusal, although this version has not been reported before.
    ASSERT_FALSE(session.save(true).failed()) << "when asked to at once";
    EXPECT_EQ(read_file(path).substr(8, 2), "46");
}

TEST(EditSession, AFileRemovedMeanwhileIsWrittenAnew)
{
    ScratchDir dir;
    std::string path = dir.file("map.txt", mixed_map());
    EditSession session;
    ASSERT_FALSE(session.open(path).failed());
    session.edit(Selection::single(first_timing), EditOperation::set(0x45));
    ASSERT_EQ(unlink(path.c_str()), 0);
    // A missing file isn't a change, as there is no foreign text to lose, so the first save goes
    // through without a refusal.
    EXPECT_FALSE(session.changed_on_disk());
    ASSERT_FALSE(session.save().failed());
    std::string expected = mixed_map();
    // The first timing value starts at offset 8, after the heading. All the rest must come from
    // the text held in memory, as the file is gone.
    expected.replace(8, 2, "45");
    EXPECT_EQ(read_file(path), expected);
}
