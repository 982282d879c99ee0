// One table of the situations a save meets on a real file system: what the
// file must be afterwards, what the editor says, and that the merge programs
// read exactly the bytes the editor showed.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "edit_session.h"
#include "intel_hex.h"
#include "test_support.h"
#include "text_input.h"

namespace {

// Used as the user id and as the group id.
constexpr uid_t NOBODY = 65534;

// Lines end in CR LF. Timing is 14 rows of 15 cells, each r * 16 + c, and Fuel is 9 rows of 9
// cells counting up from 0x40 to 0x90. Distinct values within a table make a cell written to the
// wrong place show.
std::string sample_text()
{
    std::string text = "Timing\r\n";
    for (int r = 0; r < 14; ++r)
        text += hex_row(15, [&](int c) { return r * 16 + c; }) + "\r\n";
    text += "Fuel\r\n";
    for (int r = 0; r < 9; ++r)
        text += hex_row(9, [&](int c) { return 0x40 + r * 9 + c; }) + "\r\n";
    return text + "; the end\r\n";
}

// This cell holds 00 in sample_text, and the tests here change no other.
const Cell edited {MapTable::Timing, 0, 0};

// The map's text with the edited cell set to 5A: what a save must write.
std::string saved_text()
{
    std::string text = sample_text();
    // The first "00 01" is the start of Timing row 0. Only its first two characters are replaced,
    // so the rest of the text, line ends included, must come through a save unchanged.
    text.replace(text.find("00 01"), 2, "5A");
    return text;
}

struct stat status_of(const std::string& path)
{
    // Zeroed first, so that a failed stat reports its failure and still hands the caller defined
    // values. ASSERT_EQ cannot be used here, because it returns from the function without a value.
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

// ACL entries as the kernel takes them in system.posix_acl_access.
std::string acl_value(uid_t extra_user)
{
    // Two 16-bit fields and one 32-bit field make 8 bytes with no padding, so an entry's memory
    // can be appended to the value as it stands.
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    // Only the second entry names a user; the others carry 0xFFFFFFFF as their id.
    const Entry entries[] = {
        {0x01, 6, 0xFFFFFFFF}, {0x02, 4, extra_user}, {0x04, 4, 0xFFFFFFFF}, {0x10, 6, 0xFFFFFFFF}, {0x20, 4, 0xFFFFFFFF},
    };
    // The length is given because the literal holds zero bytes; without it the string would end
    // after the first byte.
    std::string value("\x02\x00\x00\x00", 4);
    for (const Entry& e : entries)
        value.append(reinterpret_cast<const char*>(&e), sizeof e);
    return value;
}

std::string xattr_of(const std::string& path, const char* name)
{
    // Ample for the values set here: the ACL takes 4 + 5 * 8 = 44 bytes. A value longer than the
    // buffer makes getxattr fail and comes back as the error text.
    char value[256];
    ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    // A failure is returned as readable text, so a comparison with the expected value fails and
    // shows the reason.
    return n < 0 ? "(none: " + std::string(std::strerror(errno)) + ")" : std::string(value, static_cast<std::size_t>(n));
}

// What mapmerge puts in the image for each cell of the file: the bytes the editor showed.
MapBytes merged_bytes(const std::string& path)
{
    ScratchDir dir;
    // The image file has an end record and no data, so the bytes read back for the cells do not
    // come from it.
    std::string hex = dir.file("empty.hex", ":00000001FF\r\n");
    // The merged image comes on standard output and is parsed from memory below.
    ProgramRun run = run_program(MAPMERGE_PATH, {hex, path});
    EXPECT_EQ(run.status, 0) << run.err;
    auto input = std::make_unique<TextInput>();
    attach_text_memory(*input, run.out.data(), run.out.size());
    EpromImage image;
    EXPECT_FALSE(try_load_intel_hex(*input, image).failed());
    MapBytes bytes;
    // Each cell is looked up at its own address in the image, which gives the bytes in the same
    // form as EditSession::bytes for the comparison.
    for_every_cell([&](Cell cell) { bytes.set(cell, image.bytes[cell_address(cell)]); });
    return bytes;
}

// One case's files. map and target are the same path unless before_open makes map a symlink. inode
// is taken after before_open, so a check can tell a file written in place (same inode) from one
// replaced by a rename (a new one).
struct Situation {
    ScratchDir dir;
    std::string folder; // the map's folder
    std::string map;    // the path the editor opens
    std::string target; // the file it names
    ino_t inode = 0;
};

// One row of the table. before_open and check run in the test's own process, as root; while_open
// runs wherever the saves run. Any of the three may be null.
struct SaveCase {
    const char* name;
    bool as_nobody = false; // the saver is an ordinary user, not root
    std::function<void(Situation&)> before_open;
    std::function<void(Situation&)> while_open; // another program, between the edit and the save
    // What each save says ("" for saved); after a refusal the editor asks to
    // write in place where in_place_offered, and the next save has the yes.
    std::vector<std::string> says;
    bool in_place_offered = false;
    std::string file_after; // the target's bytes at the end
    std::function<void(Situation&)> check;
};

// What the saver sees, one line per save: its message, and whether it may offer to write in place.
std::string run_saves(Situation& s, const SaveCase& c, MapBytes& shown)
{
    // The session lives for all the saves of a case, so what one save refuses or is allowed
    // carries over to the next.
    EditSession session;
    Failure opened = session.open(s.map);
    if (opened.failed())
        return "open: " + opened.text();
    session.edit(Selection::single(edited), EditOperation::set(0x5A));
    // Comes after the edit and before the first save, so that the save is the first to meet the
    // change.
    if (c.while_open)
        c.while_open(s);
    std::string said;
    // The number of entries in says is the number of saves. In the case of the folder that cannot
    // be written, the first save is refused and the yes given, and the second then writes in
    // place.
    for (std::size_t i = 0; i < c.says.size(); ++i) {
        Failure failure = session.save();
        said += failure.failed() ? failure.text() : "";
        if (session.save_needs_in_place()) {
            said += " [in place?]";
            session.allow_in_place();
        }
        // Every save ends its line, so a success is an empty line: a refusal and then a success
        // read as the message followed by two newlines.
        said += "\n";
    }
    shown = session.bytes();
    return said;
}

// run_saves in a child that has become nobody, so that folder permissions bind.
std::string run_saves_as_nobody(Situation& s, const SaveCase& c, MapBytes& shown)
{
    // The child is another process, so its results come back through a pipe: first the text, then
    // the raw bytes of shown.
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return "pipe failed";
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        std::string said;
        // The groups and the group id go before the user id, because a process that has given up
        // root may no longer change them. Setting the real, effective and saved ids together
        // leaves no way back to root.
        if (setgroups(0, nullptr) != 0 || setresgid(NOBODY, NOBODY, NOBODY) != 0 || setresuid(NOBODY, NOBODY, NOBODY) != 0)
            said = "SKIP: cannot become nobody";
        else
            said = run_saves(s, c, shown);
        // Added after a SKIP as well, because the parent always cuts sizeof shown bytes off the
        // end.
        said.append(reinterpret_cast<const char*>(&shown), sizeof shown);
        ssize_t ignored = write(pipe_ends[1], said.data(), said.size());
        (void)ignored;
        // _exit runs no destructors or exit handlers, so the child's copy of the Situation does
        // not clean up the folder the parent is still using.
        _exit(0);
    }
    // The parent must give up its own write end, or read would never report the end of the data.
    close(pipe_ends[1]);
    std::string got;
    char block[4096];
    // Read to the end before waiting for the child; a child blocked on a full pipe could not exit.
    for (ssize_t n; (n = read(pipe_ends[0], block, sizeof block)) > 0;)
        got.append(block, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    // Too short to hold even shown, so the child ended before it could write its result.
    if (got.size() < sizeof shown)
        return "the child said nothing";
    // The last sizeof shown bytes are the MapBytes and whatever stands before them is the text.
    std::memcpy(&shown, got.data() + got.size() - sizeof shown, sizeof shown);
    got.resize(got.size() - sizeof shown);
    return got;
}

}

TEST(SaveSituations, TheFileStaysWhatItWasAndTheEditorSaysWhatHappened)
{
    // Only root can become nobody or give a file away, so an ordinary user's run skips the whole
    // test.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: the folder cases run the saver as nobody, the ACL case gives the file to nobody";
    const std::string changed_refusal = "Could not save: the file changed since it was read; saving again writes over it";
    const SaveCase cases[] = {
        {"a plain file", false, nullptr, nullptr, {""}, false, saved_text(),
         [](Situation& s) { EXPECT_NE(status_of(s.target).st_ino, s.inode) << "replaced whole"; }},
        {"over the file size limit", false, nullptr,
         [](Situation&) {
             // Only the soft limit drops to 100 bytes, less than the sample text. The hard limit
             // stays unlimited so that check can raise the soft one again.
             struct rlimit small {100, RLIM_INFINITY};
             // By default SIGXFSZ would end the test at the first write past the limit. Ignored,
             // it lets the write fail with EFBIG, the "File too large" of the message.
             std::signal(SIGXFSZ, SIG_IGN);
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
         },
         {"Could not save: File too large"}, false, sample_text(),
         [](Situation&) {
             // The limit was set in the test process itself and must be lifted before the next
             // case writes its files. This case expects the old text, so mapmerge is not run while
             // the limit stands.
             struct rlimit none {RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &none);
         }},
        {"a folder the saver cannot write", true,
         [](Situation& s) {
             // nobody may write the file but not the folder, which is root's: a new file beside it
             // cannot be made, while writing in place can work.
             ASSERT_EQ(chmod(s.target.c_str(), 0666), 0);
             ASSERT_EQ(chmod(s.folder.c_str(), 0755), 0);
         },
         nullptr,
         {"Could not create the new file beside the old one: Permission denied [in place?]", ""}, true, saved_text(),
         [](Situation& s) {
             EXPECT_EQ(status_of(s.target).st_ino, s.inode) << "written in place";
             EXPECT_EQ(status_of(s.target).st_uid, 0u) << "still root's";
         }},
        {"a sticky folder, the file another's", true,
         [](Situation& s) {
             // In a sticky folder nobody may create files but may not rename over or remove root's
             // file. The save therefore goes in place, and without a question, as the single empty
             // entry in says shows.
             ASSERT_EQ(chmod(s.target.c_str(), 0666), 0);
             ASSERT_EQ(chmod(s.folder.c_str(), 01777), 0);
         },
         nullptr, {""}, false, saved_text(),
         [](Situation& s) {
             EXPECT_EQ(status_of(s.target).st_ino, s.inode) << "written in place: the owner could not be given";
             EXPECT_EQ(status_of(s.target).st_uid, 0u);
             EXPECT_EQ(status_of(s.target).st_mode & 07777, 0666u);
         }},
        {"ACLs, extended attributes, owner and group", false,
         [](Situation& s) {
             std::string acl = acl_value(NOBODY);
             if (setxattr(s.target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
                 setxattr(s.target.c_str(), "user.note", "tuned", 5, 0) != 0)
                 GTEST_SKIP() << "the scratch folder's file system keeps no ACLs or user attributes: " << std::strerror(errno);
             // The saver is root in this case, so it is able to give the saved file back to
             // nobody.
             ASSERT_EQ(chown(s.target.c_str(), NOBODY, NOBODY), 0);
         },
         nullptr, {""}, false, saved_text(),
         [](Situation& s) {
             EXPECT_EQ(xattr_of(s.target, "system.posix_acl_access"), acl_value(NOBODY));
             EXPECT_EQ(xattr_of(s.target, "user.note"), "tuned");
             EXPECT_EQ(status_of(s.target).st_uid, NOBODY);
             EXPECT_EQ(status_of(s.target).st_gid, NOBODY);
             EXPECT_EQ(status_of(s.target).st_mode & 07777, 0664u) << "the ACL's mask as the group's bits";
         }},
        {"a hard link", false, [](Situation& s) { ASSERT_EQ(link(s.target.c_str(), (s.folder + "/other.txt").c_str()), 0); },
         nullptr, {""}, false, saved_text(),
         [](Situation& s) {
             // A rename would leave other.txt on the old inode with the old text, so the inode
             // must stay and still count two names.
             EXPECT_EQ(status_of(s.target).st_ino, s.inode);
             EXPECT_EQ(status_of(s.target).st_nlink, 2u);
             EXPECT_EQ(read_file(s.folder + "/other.txt"), saved_text()) << "the other name sees the save";
         }},
        {"emptied by another program", false, nullptr, [](Situation& s) { ASSERT_EQ(truncate(s.target.c_str(), 0), 0); },
         {changed_refusal, ""}, false, saved_text(), nullptr},
        {"replaced by another program", false, nullptr,
         [](Situation& s) {
             // Made outside the map's folder and then moved over the target, so the path now leads
             // to another inode with other text.
             std::string theirs = s.dir.file("theirs.txt", sample_text() + "; theirs\r\n");
             ASSERT_EQ(rename(theirs.c_str(), s.target.c_str()), 0);
         },
         {changed_refusal, ""}, false, saved_text(), nullptr},
        {"a symlink pointed elsewhere meanwhile", false,
         [](Situation& s) {
             // The editor opens the link, while target still names map.txt, the file behind it.
             // The link's text is relative and so is resolved within the map's folder.
             s.map = s.folder + "/current.txt";
             ASSERT_EQ(symlink("map.txt", s.map.c_str()), 0);
         },
         [](Situation& s) {
             // The link now leads to other.txt. The second save writes there, so the text expected
             // at the end has no "; other" line.
             s.dir.file("map/other.txt", sample_text() + "; other\r\n");
             ASSERT_EQ(unlink(s.map.c_str()), 0);
             ASSERT_EQ(symlink("other.txt", s.map.c_str()), 0);
         },
         {changed_refusal, ""}, false, saved_text(),
         [](Situation& s) {
             EXPECT_EQ(read_file(s.target), sample_text()) << "the file it named before is left alone";
             EXPECT_TRUE(std::filesystem::is_symlink(s.map)) << "the link stays a link";
         }},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scratch folder for each case, so none sees the files, modes or owners of another.
        Situation s;
        s.folder = s.dir.path() + "/map";
        std::filesystem::create_directory(s.folder);
        s.target = s.map = s.dir.file("map/map.txt", sample_text());
        std::string state = s.dir.path() + "/state";
        std::filesystem::create_directory(state);
        // The saver may be nobody and must be able to write its state folder.
        ASSERT_EQ(chown(state.c_str(), NOBODY, NOBODY), 0);
        // nobody must be able to pass through the scratch folder to reach the map.
        ASSERT_EQ(chmod(s.dir.path().c_str(), 0755), 0);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        if (c.before_open)
            c.before_open(s);
        if (::testing::Test::IsSkipped())
            continue;
        // Taken after before_open and before the saves, so it belongs to the file as the editor
        // first finds it.
        s.inode = status_of(s.target).st_ino;
        MapBytes shown;
        std::string said = c.as_nobody ? run_saves_as_nobody(s, c, shown) : run_saves(s, c, shown);
        if (said.rfind("SKIP", 0) == 0)
            GTEST_SKIP() << said;
        // Joined the way run_saves joins its lines, one newline per save.
        std::string expected;
        for (const std::string& line : c.says)
            expected += line + "\n";
        EXPECT_EQ(said, expected);
        // The file the path names at the end.
        std::string named = std::filesystem::canonical(s.map).string();
        EXPECT_EQ(read_file(named), c.file_after);
        // Cases that keep the old text are left out, since there the editor shows an edit that the
        // file does not have.
        if (c.file_after == saved_text()) {
            EXPECT_EQ(merged_bytes(named), shown) << "mapmerge reads the bytes the editor showed";
        }
        if (c.check)
            c.check(s);
        // Only the map and the names the cases make may remain; a temporary file from a save would
        // show up here.
        std::vector<std::string> left = names_in(s.folder);
        for (const std::string& name : left)
            EXPECT_TRUE(name == "map.txt" || name == "other.txt" || name == "current.txt") << "left behind: " << name;
        EXPECT_TRUE(names_in(state).empty() || names_in(state) == std::vector<std::string> {"mapedit"})
            << "no copy left under the state folder";
        unsetenv("XDG_STATE_HOME");
    }
}

namespace {

// The address space the process holds now.
rlim_t address_space_now()
{
    // The first number in statm is the process's total size in pages. stoull stops at the space
    // after it, and the page size turns it into bytes.
    std::string statm = read_file("/proc/self/statm");
    return static_cast<rlim_t>(std::stoull(statm)) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Opens a map of about 40 MB, edits it, and saves it with room for extra
// bytes beyond what the open session holds; what the save said.
std::string save_with_room(const std::string& path, rlim_t extra)
{
    // The limit is set in a child, so the test process keeps its own memory.
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return "pipe failed";
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        EditSession session;
        // Empty when the map opened; otherwise the failure is what gets reported, and no limit or
        // save follows.
        std::string said = session.open(path).text();
        session.edit(Selection::single(edited), EditOperation::set(0x5A));
        // Measured after the open and the edit, so what the session already holds is inside the
        // limit and extra is all that the save can add.
        struct rlimit limit {address_space_now() + extra, RLIM_INFINITY};
        if (said.empty() && setrlimit(RLIMIT_AS, &limit) == 0) {
            Failure failure = session.save();
            said = failure.failed() ? failure.text() : "saved";
        }
        ssize_t ignored = write(pipe_ends[1], said.data(), said.size());
        (void)ignored;
        _exit(0);
    }
    // As above, the read loop ends only when no write end is left open.
    close(pipe_ends[1]);
    std::string got;
    char block[512];
    for (ssize_t n; (n = read(pipe_ends[0], block, sizeof block)) > 0;)
        got.append(block, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    return got;
}

}

// A save holds the new text once beside the document: with room for a little
// more than one copy it saves; with less it says so and the editor stays.
TEST(SaveSituations, ASaveNeedsRoomForOneMoreCopyAndSaysWhenMemoryRunsOut)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves address space no limit can leave room in";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves address space no limit can leave room in";
#endif
#endif
    // 40 << 20 is 41943040 bytes. The tables add little to that, so one copy of the text is about
    // one NOTE.
    constexpr std::size_t NOTE = 40 << 20;
    ScratchDir dir;
    std::string big = sample_text() + "; " + std::string(NOTE, 'x') + "\r\n";
    std::string path = dir.file("map.txt", big);
    // Room for 20 MB cannot hold a second copy of 40 MB.
    EXPECT_EQ(save_with_room(path, NOTE / 2), "Could not save: out of memory");
    EXPECT_EQ(read_file(path).size(), big.size());
    EXPECT_EQ(read_file(path), big) << "the file is as it was";
    // The save that ran out of memory must leave no temporary file.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string> {"map.txt"});

    // Room for 50 MB takes one copy with 10 MB to spare, but not two copies.
    EXPECT_EQ(save_with_room(path, NOTE + NOTE / 4), "saved");
    std::string expected = big;
    expected.replace(expected.find("00 01"), 2, "5A");
    // Compared inside EXPECT_TRUE, so a failure does not print two strings of 40 MB.
    EXPECT_TRUE(read_file(path) == expected);
}
