// The recovery file: what it holds, where it goes when the map's folder will
// not take it, and what a later start finds.
#include "recovery_file.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "map_writer.h"
#include "test_support.h"

namespace {

// Timing cell (r, c) holds r * 16 + c and Fuel cell (r, c) holds 0x40 + r + c. The "; tail" line
// after the tables gives the file text that belongs to no cell.
std::string sample_map()
{
    return map_text({.timing = [](int r, int c) { return r * 16 + c; },
                     .fuel = [](int r, int c) { return 0x40 + r + c; },
                     .end = "\n"}) +
           "; tail\n";
}

// HOME and XDG_STATE_HOME for the test's time.
class StateHome {
public:
    explicit StateHome(const std::string& state)
    {
        // The old value is copied into old_ before setenv, because setenv may make the pointer
        // from getenv stale.
        const char* old = std::getenv("XDG_STATE_HOME");
        // Kept apart from old_ so that the destructor can tell a variable that was unset from one
        // that was set to nothing.
        had_ = old != nullptr;
        old_ = old ? old : "";
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    ~StateHome()
    {
        if (had_)
            setenv("XDG_STATE_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }

private:
    bool had_ = false;
    std::string old_;
};

}

TEST(RecoveryFile, KeepsTheEditedTextBesideTheMapElseUnderTheStateFolder)
{
    // Declared before home, so the variable is put back before dir is destroyed.
    ScratchDir dir;
    StateHome home(dir.path() + "/state");
    std::string map = dir.file("map.txt", sample_map());
    MapDocument document;
    ASSERT_FALSE(load_map_document(map, document).failed());
    MapBytes bytes = bytes_of(document.tables);
    // One cell changes in each table: Timing (2, 3) from 0x23 to 0xEE and Fuel (8, 8) from 0x50 to
    // 0x01. The edits are in bytes alone, and document.tables keeps what was read.
    bytes.set({MapTable::Timing, 2, 3}, 0xEE);
    bytes.set({MapTable::Fuel, 8, 8}, 0x01);
    const std::string edited = write_map_text(document, bytes);

    struct Case {
        const char* name;
        std::function<void()> arrange; // what comes to stand at the place beside the map meanwhile
        std::string written;           // where the text goes
    };
    std::string beside = map + ".mapedit-recovery";
    // Under the state folder the name is the map's whole canonical path with each '/' turned into
    // '%', so /tmp/a/map.txt gives %tmp%a%map.txt.mapedit-recovery.
    std::string in_state = dir.path() + "/state/mapedit/" + [&] {
        std::string name = std::filesystem::canonical(map).string();
        for (char& c : name)
            c = c == '/' ? '%' : c;
        return name;
    }() + ".mapedit-recovery";
    const Case cases[] = {
        {"nothing", [] {}, beside},
        {"a link, never followed", [&] { ASSERT_EQ(symlink((dir.path() + "/elsewhere").c_str(), beside.c_str()), 0); },
         in_state},
        {"a folder", [&] { ASSERT_EQ(mkdir(beside.c_str(), 0700), 0); }, in_state},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the case before left must go first, since a file already standing at a place makes
        // keep choose another name.
        std::filesystem::remove_all(beside);
        std::filesystem::remove_all(dir.path() + "/state");
        RecoveryFile recovery;
        recovery.prepare(map);
        // The obstacle comes after prepare, so keep has to meet it at the moment of writing.
        c.arrange();
        const char* place = recovery.keep(document, bytes);
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place, c.written);
        EXPECT_EQ(read_file(c.written), edited);
        struct stat info;
        ASSERT_EQ(stat(c.written.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "for the user alone";
        // Writing through the dangling link would have created this file.
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/elsewhere"));
        EXPECT_EQ(read_file(map), sample_map()) << "the map itself is untouched";
        std::vector<std::string> left = RecoveryFile::left_for(map);
        ASSERT_FALSE(left.empty());
        EXPECT_EQ(left.front(), c.written) << "the next start finds it";
    }
}

TEST(RecoveryFile, AKeptRecoveryFileIsNotWrittenOver)
{
    ScratchDir dir;
    StateHome home(dir.path() + "/state");
    std::string map = dir.file("map.txt", sample_map());
    std::string older = dir.file("map.txt.mapedit-recovery", "the earlier session's edits");
    MapDocument document;
    ASSERT_FALSE(load_map_document(map, document).failed());
    MapBytes bytes = bytes_of(document.tables);
    bytes.set({MapTable::Timing, 0, 0}, 0x99);

    RecoveryFile recovery;
    recovery.prepare(map);
    EXPECT_EQ(std::string(recovery.keep(document, bytes)), older + ".2");
    EXPECT_EQ(read_file(older), "the earlier session's edits");
    // The unnumbered name is listed before the numbered one.
    EXPECT_EQ(RecoveryFile::left_for(map), (std::vector<std::string> {older, older + ".2"}));

    // Restored into this session, the older one may take the new edits.
    recovery.prepare(map, older);
    // Given older as its second argument, prepare lets keep write over that very file, although
    // ".2" is there as well.
    EXPECT_EQ(std::string(recovery.keep(document, bytes)), older);
    EXPECT_EQ(read_file(older), write_map_text(document, bytes));
}
