// mapedit --emulator against the device simulator in a real terminal: every
// change reaches the device before the next key, an undo puts the old byte
// back, a dead device never holds the editor up, and the map file changes
// only with w.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "device_simulation.h"
#include "intel_hex.h"
#include "test_support.h"
#include "tmux_session.h"

namespace {

// Timing rows 10 11 12 ..., fuel rows 40 48 50 ...: row 0 col 0 is 10 at 0x0C1A.
std::string live_map()
{
    std::string text = "Timing\n";
    for (int r = 0; r < 14; ++r)
        text += hex_row(15, [r](int c) { return 0x10 + r + c; }) + "\n";
    text += "\nFuel\n";
    for (int r = 0; r < 9; ++r)
        text += hex_row(9, [r](int c) { return 0x40 + r + 8 * c; }) + "\n";
    return text;
}

std::string base_image_text()
{
    EpromImage image;
    for (std::size_t a = 0; a < EPROM_BYTES; ++a)
        image.bytes[a] = static_cast<std::uint8_t>(a ^ (a >> 5));
    static char text[HEX_FILE_CHARS];
    return std::string(text, format_intel_hex(image, text));
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

void wait_for(const TmuxSession& tmux, const std::string& text)
{
    ASSERT_TRUE(tmux.wait_for_screen([&](const std::string& s) { return has(s, text); }))
        << "waiting for \"" << text << "\"\n" << tmux.capture();
}

// The byte at image address in each of the four quarters of the bank's top slot.
std::vector<int> quarters(const SimulatedDevice& device, std::size_t address, unsigned bank = 0)
{
    std::vector<std::uint8_t> slot = slot_bytes(device.memory(), bank, 0xF000);
    std::vector<int> bytes;
    for (std::size_t q = 0; q < 4; ++q)
        bytes.push_back(slot.empty() ? -1 : slot[q * 0x400 + address % 0x400]);
    return bytes;
}

int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string editor_command(const std::string& arguments)
{
    return std::string("sh -c '") + MAPEDIT_PATH + " " + arguments + "; echo status=$?; sleep 60'";
}

}

TEST(MapeditLive, TypedValueAndUndoReachAllFourQuartersBeforeTheNextKey)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", live_map());
    std::string base = dir.file("base.hex", base_image_text());
    SimulatedDevice device("ostrich");
    TmuxSession tmux(editor_command("--emulator " + device.port() + " --image " + base + " " + map), 120, 36);
    wait_for(tmux, "Ostrich live, loaded and verified");
    EXPECT_EQ(quarters(device, 0x0C1A), (std::vector<int> {0x10, 0x10, 0x10, 0x10}));

    // The screen shows the value only after the device has taken it.
    tmux.send_keys("a 5");
    wait_for(tmux, "A5 = 165");
    EXPECT_EQ(quarters(device, 0x0C1A), (std::vector<int> {0xA5, 0xA5, 0xA5, 0xA5}));
    tmux.send_keys("u");
    wait_for(tmux, "Undone: 1 cell");
    EXPECT_EQ(quarters(device, 0x0C1A), (std::vector<int> {0x10, 0x10, 0x10, 0x10}));
    tmux.send_keys("C-r");
    wait_for(tmux, "Redone: 1 cell");
    EXPECT_EQ(quarters(device, 0x0C1A), (std::vector<int> {0xA5, 0xA5, 0xA5, 0xA5}));
    // A copy and paste onto the next cell: the paste is live too.
    tmux.send_keys("y Right p");
    wait_for(tmux, "row 0 col 1  0x0C1B  A5 = 165");
    EXPECT_EQ(quarters(device, 0x0C1B), (std::vector<int> {0xA5, 0xA5, 0xA5, 0xA5}));
    EXPECT_EQ(read_file(map), live_map());

    tmux.send_keys("w");
    wait_for(tmux, "Saved");
    EXPECT_TRUE(has(read_file(map), "A5 A5 12")) << read_file(map);
    tmux.send_keys("q");
    wait_for(tmux, "status=0");
}

// A device that resets between two keys comes back on its persistent bank:
// the write that went unanswered is sent again after the banks are set again.
TEST(MapeditLive, AResetDeviceGetsTheWriteInItsBank)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", live_map());
    std::string base = dir.file("base.hex", base_image_text());
    // Frames 1 to 5 start the link; the first live write meets the reset.
    SimulatedDevice device("ostrich", {"--persistent-bank", "0", "--fault", "reset:6"});
    TmuxSession tmux(editor_command("--emulator " + device.port() + " --bank 2 --image " + base + " " + map), 120, 36);
    wait_for(tmux, "Ostrich live");
    tmux.send_keys("a 5");
    wait_for(tmux, "A5 = 165");
    EXPECT_EQ(quarters(device, 0x0C1A, 2), (std::vector<int> {0xA5, 0xA5, 0xA5, 0xA5})) << device.log();
    EXPECT_TRUE(has(tmux.capture(), "Ostrich live")) << tmux.capture();
    tmux.send_keys("q y");
    wait_for(tmux, "status=0");
}

// A device that stops answering for a while: the editor says it is behind,
// keeps the edits, and once it answers again sends the whole image.
TEST(MapeditLive, ADeviceBehindGetsTheWholeImageWhenItAnswersAgain)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", live_map());
    std::string base = dir.file("base.hex", base_image_text());
    // Frames 6 to 9 are the first key's four writes, 10 to 12 the tries to set the banks again.
    std::vector<std::string> faults;
    for (int frame = 6; frame <= 12; ++frame) {
        faults.push_back("--fault");
        faults.push_back("lost-ack:" + std::to_string(frame));
    }
    SimulatedDevice device("ostrich", faults);
    TmuxSession tmux(editor_command("--emulator " + device.port() + " --image " + base + " " + map), 120, 36);
    wait_for(tmux, "Ostrich live");
    tmux.send_keys("+");
    wait_for(tmux, "Ostrich behind");
    wait_for(tmux, "Ostrich on " + device.port() + " did not answer");
    // Without a key: the editor tries again on its own after the retry time.
    wait_for(tmux, "Ostrich answers again: the whole image sent and verified");
    EXPECT_EQ(quarters(device, 0x0C1A), (std::vector<int> {0x11, 0x11, 0x11, 0x11}));
    tmux.send_keys("Right +");
    wait_for(tmux, "row 0 col 1  0x0C1B  12 = 18");
    EXPECT_EQ(quarters(device, 0x0C1B), (std::vector<int> {0x12, 0x12, 0x12, 0x12}));
    tmux.send_keys("q y");
    wait_for(tmux, "status=0");
}

TEST(MapeditLive, ADeadDeviceLeavesTheEditsAndNeverHoldsUpQuit)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", live_map());
    std::string base = dir.file("base.hex", base_image_text());
    // Frames 1 to 5 start the link (version, banks, bulk write, read back); the first live write finds it gone.
    SimulatedDevice device("ostrich", {"--fault", "gone:6"});
    TmuxSession tmux(editor_command("--emulator " + device.port() + " --image " + base + " " + map), 120, 36);
    wait_for(tmux, "Ostrich live");
    tmux.send_keys("+");
    wait_for(tmux, "Ostrich behind");
    tmux.send_keys("+");
    wait_for(tmux, "12 = 18");
    tmux.send_keys("q y");
    wait_for(tmux, "status=0");
    EXPECT_EQ(read_file(map), live_map());
}

TEST(MapeditLive, EpromEmuNgReloadsOnEachChangeUntilTurnedOff)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", live_map());
    SimulatedDevice device("emu-ng");
    std::string reference = dir.file("base.hex", base_image_text());
    TmuxSession tmux(editor_command("--emulator " + device.port() + " --device emu-ng " + map + " " + reference), 120, 36);
    wait_for(tmux, "EMU-NG loaded, target restarted");
    EXPECT_EQ(count_of(device.log(), "target restarted"), 1);
    tmux.send_keys("+");
    wait_for(tmux, "11 = 17");
    EXPECT_EQ(count_of(device.log(), "target restarted"), 2);
    EXPECT_EQ(slot_bytes(device.memory(), 0, 0)[0x0C1A], 0x11);
    tmux.send_keys("R +");
    wait_for(tmux, "12 = 18");
    wait_for(tmux, "EMU-NG behind, reloads");
    EXPECT_EQ(count_of(device.log(), "target restarted"), 2);
    tmux.send_keys("R");
    wait_for(tmux, "EMU-NG reloaded");
    EXPECT_EQ(slot_bytes(device.memory(), 0, 0)[0x0C1A], 0x12);
    tmux.send_keys("q y");
    wait_for(tmux, "status=0");
}

TEST(MapeditLive, FailuresAtStart)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", live_map());
    std::string text_reference = dir.file("other.txt", live_map());
    SimulatedDevice mute("ostrich", {"--fault", "mute"});
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"no base image", {"--emulator", mute.port(), map, text_reference}, 22,
         "mapedit --emulator needs a base image: a reference that is an image, or --image HexFile: Invalid argument\r\n"},
        {"device option alone", {"--bank", "2", map}, 22, "The device options need --emulator Port: Invalid argument\r\n"},
        {"a base image with a bad value", {"--emulator", mute.port(), "--image", dir.file("bad.hex", ":01000000GGFF\r\n"), map},
         34, "Invalid value in hex file (the base image): Result too large\r\n"},
        {"a base image that is missing", {"--emulator", mute.port(), "--image", dir.path() + "/none.hex", map}, 2,
         "Could not open input hex file (the base image): No such file or directory\r\n"},
        {"unknown device", {"--emulator", mute.port(), "--device", "x", map}, 22,
         "Device must be ostrich or emu-ng: Invalid argument\r\n"},
        {"nothing answers", {"--emulator", mute.port(), "--device", "ostrich", "--image", dir.file("b.hex", base_image_text()), map},
         5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.time_limit_seconds = 20;
        ProgramRun run = run_program(MAPEDIT_PATH, c.args, options);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.message)
            EXPECT_EQ(run.err, c.message);
        else
            EXPECT_TRUE(has(run.err, "did not answer the version frame")) << run.err;
    }
}
