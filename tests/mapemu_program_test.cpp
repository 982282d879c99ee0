// Runs the built mapemu against the device simulator: loads, verifies and
// reads byte for byte on both devices, and every fault ends in a retry that
// works or a failure, never in success with the wrong memory.
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

#include "device_simulation.h"
#include "program_sets.h"
#include "intel_hex.h"
#include "test_support.h"

namespace {

// Byte a holds a * 29 + (a >> 7), cut to eight bits. The product alone repeats every 256 bytes;
// the shifted term breaks that, so data written one page off is noticed: byte 0 is 0, while byte
// 0x100 is 0x1D00 + 2, stored as 2.
EpromImage sample_image()
{
    EpromImage image;
    for (std::size_t a = 0; a < EPROM_BYTES; ++a)
        image.bytes[a] = static_cast<std::uint8_t>(a * 29 + (a >> 7));
    return image;
}

// The buffer is static and each call writes over it, so the text is handed out as a string of its
// own. The call that fills the buffer is an argument of the string's constructor, so it is done
// before the characters are copied.
std::string hex_text(const EpromImage& image)
{
    static char text[HEX_FILE_CHARS];
    return std::string(text, format_intel_hex(image, text));
}

// As a vector the image compares directly with what slot_bytes gives, in length as well as in
// content.
std::vector<std::uint8_t> bytes_of(const EpromImage& image)
{
    return {image.bytes.begin(), image.bytes.end()};
}

// An empty part is found in any text, so a check means something only with a part that has
// characters.
bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

ProgramRun mapemu(const std::vector<std::string>& args)
{
    RunOptions options;
    // A program that hangs must not hang the tests. The limit stays above the 10 seconds that
    // NothingBehindThePortFailsInSeconds allows, so that test can still measure a slow failure.
    options.time_limit_seconds = 20;
    return run_program(MAPEMU_PATH, args, options);
}

}

TEST(MapemuProgram, LoadVerifyAndReadAreExactOnTheOstrich)
{
    ScratchDir dir;
    EpromImage image = sample_image();
    std::string hex = dir.file("image.hex", hex_text(image));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        unsigned bank;
        // Addresses in the bank where a whole image must stand after the load.
        std::vector<std::uint32_t> slots;
    };
    // Without --fill-bank the image goes to 0xF000 alone. With it the image must be repeated
    // through the bank, which is checked at four places, the first and the last among them.
    const Case cases[] = {
        {"bank 0, found by itself", {}, 0, {0xF000}},
        {"bank 5", {"--device", "ostrich", "--bank", "5"}, 5, {0xF000}},
        {"the whole bank", {"--fill-bank"}, 0, {0x0000, 0x3000, 0x7000, 0xF000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new simulator for each case, so an image left by the case before cannot satisfy the
        // checks.
        SimulatedDevice device("ostrich");
        // Builds the command line in the order the program's usage gives: options, port, then the
        // command with its file.
        auto args = [&](std::vector<std::string> tail) {
            std::vector<std::string> all = c.options;
            all.push_back(device.port());
            all.insert(all.end(), tail.begin(), tail.end());
            return all;
        };
        ProgramRun load = mapemu(args({"load", hex}));
        EXPECT_EQ(load.status, 0) << load.err;
        // Taken right after the load, before verify and read run. Below, bank ^ 1 picks the
        // neighbour of the chosen bank: 1 for bank 0, 4 for bank 5.
        std::vector<std::uint8_t> memory = device.memory();
        for (std::uint32_t slot : c.slots)
            EXPECT_EQ(slot_bytes(memory, c.bank, slot), bytes_of(image)) << "slot " << slot;
        // the bank that is not chosen is left alone
        EXPECT_NE(slot_bytes(memory, c.bank ^ 1, 0xF000), bytes_of(image));
        ProgramRun verify = mapemu(args({"verify", hex}));
        EXPECT_EQ(verify.status, 0) << verify.err;
        ProgramRun read = mapemu(args({"read"}));
        EXPECT_EQ(read.status, 0) << read.err;
        // Compared as text, so record length, checksums and line ends must match format_intel_hex
        // too, not just the bytes.
        EXPECT_EQ(read.out, hex_text(image));
    }
}

// A second program on a port in use would mix its frames with the first's.
TEST(MapemuProgram, APortInUseIsRefusedUntouched)
{
    ScratchDir dir;
    SimulatedDevice device("ostrich");
    // O_CLOEXEC matters here: the lock belongs to the open file, and a descriptor inherited by the
    // mapemu started below would share it and could keep it after the close. O_NOCTTY keeps the
    // simulator's terminal from becoming the test's controlling terminal.
    int held = open(device.port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // LOCK_NB makes a lock that is already taken fail at once instead of waiting.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    std::vector<std::uint8_t> before = device.memory();
    ProgramRun load = mapemu({device.port(), "load", dir.file("image.hex", hex_text(sample_image()))});
    // Only the class of the failure is fixed here: 1 is what verify returns for a difference, so a
    // refusal must be 2 or more.
    EXPECT_GE(load.status, 2);
    EXPECT_TRUE(has(load.err, "Could not open port " + device.port() + ": Device or resource busy")) << load.err;
    EXPECT_EQ(device.memory(), before);
    // This was the only descriptor of that open file, so closing it releases the lock. The same
    // load must then work, which shows that the lock was the reason for the refusal.
    close(held);
    load = mapemu({device.port(), "load", dir.file("image.hex", hex_text(sample_image()))});
    EXPECT_EQ(load.status, 0) << load.err;
}

TEST(MapemuProgram, VerifyNamesTheFirstDifference)
{
    ScratchDir dir;
    EpromImage image = sample_image();
    SimulatedDevice device("ostrich");
    ASSERT_EQ(mapemu({device.port(), "load", dir.file("image.hex", hex_text(image))}).status, 0);
    EpromImage changed = image;
    // Flipping a bit with XOR changes the byte whatever its value. Two bytes are changed so that
    // the test can tell the first difference from a later one.
    changed.bytes[0x0C20] ^= 0x01;
    changed.bytes[0x0D00] ^= 0x01;
    ProgramRun verify = mapemu({device.port(), "verify", dir.file("changed.hex", hex_text(changed))});
    // Status 1 means that the memory was read and differs; failures to get that far have other
    // numbers, such as 2 and 22.
    EXPECT_EQ(verify.status, 1) << verify.err;
    // The message gives the offset in the image and the address in the bank: 0xF000 + 0x0C20 =
    // 0xFC20.
    EXPECT_TRUE(has(verify.out, "at 0x0C20 (bank 0, 0xFC20)")) << verify.out;
}

TEST(MapemuProgram, LoadsEpromEmuNgAndRefusesToReadItBack)
{
    ScratchDir dir;
    EpromImage image = sample_image();
    std::string hex = dir.file("image.hex", hex_text(image));
    SimulatedDevice device("emu-ng");
    // No --device is given, so the load must also find out by itself which device answers.
    ProgramRun load = mapemu({device.port(), "load", hex});
    EXPECT_EQ(load.status, 0) << load.err;
    // On this device the image is looked for at 0, not at 0xF000 as on the Ostrich.
    EXPECT_EQ(slot_bytes(device.memory(), 0, 0), bytes_of(image));
    EXPECT_TRUE(has(device.log(), "target restarted")) << device.log();
    for (const char* command : {"verify", "read"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {"--device", "emu-ng", device.port(), command};
        // verify needs a file and read must have none; otherwise the run would end in the usage
        // message with status 22 and never reach the refusal under test.
        if (std::string(command) == "verify")
            args.push_back(hex);
        ProgramRun run = mapemu(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(has(run.err, "cannot read its memory back")) << run.err;
    }
}

// Each fault of the link, by the simulator's frame count: the load ends
// with the image in the device and status 0, or with a failure; never 0
// with the wrong memory.
struct FaultCase {
    const char* name;
    // Arguments for the simulator, not for mapemu. The number after the colon is the frame at
    // which the fault strikes.
    std::vector<std::string> faults;
    int status; // 0, or the failure's (EIO, ENODEV)
    // May be null only where status is 0: for a failure it is turned into a std::string, which
    // must not be made from a null pointer.
    const char* message;
};

// Loads the same image once for each case and judges the outcome by the case's status. The count
// is passed along because the array arrives as a bare pointer.
void expect_fault_outcomes(const char* device_name, const FaultCase* cases, std::size_t count)
{
    ScratchDir dir;
    EpromImage image = sample_image();
    std::string hex = dir.file("image.hex", hex_text(image));
    bool ostrich = std::string(device_name) == "ostrich";
    for (const FaultCase& c : std::span(cases, count)) {
        SCOPED_TRACE(c.name);
        // Frames are counted by the simulator, so each case needs a new one for its frame numbers
        // to hold.
        SimulatedDevice device(device_name, c.faults);
        ProgramRun load = mapemu({"--device", device_name, device.port(), "load", hex});
        EXPECT_FALSE(load.timed_out);
        EXPECT_EQ(load.status, c.status) << load.err << device.log();
        // Status 0 alone proves nothing: the device must really hold the image, at the slot that
        // this device uses.
        if (c.status == 0) {
            EXPECT_EQ(slot_bytes(device.memory(), 0, ostrich ? 0xF000 : 0), bytes_of(image)) << device.log();
            // Skips the message checks, since a case that succeeds has no message.
            continue;
        }
        EXPECT_TRUE(has(load.err, c.message)) << load.err;
        EXPECT_TRUE(has(load.err, device.port())) << load.err;
    }
}

// Each retry is a frame of its own, so one fault at frame 4 is cured by frame 5, while faults at
// 4, 5 and 6 use up all three tries of the bulk write and the load ends with 5 (EIO). An unplugged
// device gives 19 (ENODEV) instead.
TEST(MapemuProgram, OstrichFaultsEndInARetryOrAFailure)
{
    // Frames: 1 VV, 2 and 3 the banks, 4 the bulk write, 5 the bulk read back.
    const FaultCase cases[] = {
        {"lost acknowledgement", {"--fault", "lost-ack:4"}, 0, nullptr},
        {"bad checksum answered by ?", {"--fault", "bad-sum:4"}, 0, nullptr},
        {"bad checksum answered by silence", {"--fault", "bad-sum:4", "--silent-refusals"}, 0, nullptr},
        {"short reply", {"--fault", "short:5"}, 0, nullptr},
        {"late reply", {"--fault", "late:2"}, 0, nullptr},
        {"reset between the frames", {"--fault", "reset:4"}, 0, nullptr},
        {"ack lost three times", {"--fault", "lost-ack:4", "--fault", "lost-ack:5", "--fault", "lost-ack:6"}, 5,
         "did not answer the bulk write of 0xF000-"},
        {"refused three times", {"--fault", "bad-sum:2", "--fault", "bad-sum:3", "--fault", "bad-sum:4"}, 5,
         "refused setting the read/write bank to 0"},
        {"short three times", {"--fault", "short:5", "--fault", "short:6", "--fault", "short:7"}, 5,
         "gave a short reply to the bulk read"},
        {"silent from the bulk write on", {"--fault", "mute:4"}, 5, "did not answer the bulk write of 0xF000-"},
        {"unplugged", {"--fault", "gone:4"}, 19, "is gone"},
    };
    // std::size takes the count from the array itself, so cases can be added without changing a
    // number.
    expect_fault_outcomes("ostrich", cases, std::size(cases));
}

// Found by itself, an Ostrich that gave its version and then stopped answering
// is named with what it did not answer, not taken for no device at all.
TEST(MapemuProgram, AFoundOstrichThatFailsIsNamed)
{
    ScratchDir dir;
    // Silence begins at frame 3, the second bank setting, after the version has been answered.
    SimulatedDevice device("ostrich", {"--fault", "mute:3"});
    ProgramRun load = mapemu({device.port(), "load", dir.file("image.hex", hex_text(sample_image()))});
    // The status is the same 5 as when nothing answers at all, so only the text can tell the two
    // apart.
    EXPECT_EQ(load.status, 5) << load.err;
    EXPECT_TRUE(has(load.err, "did not answer setting")) << load.err;
    EXPECT_FALSE(has(load.err, "No emulator answered")) << load.err;
}

// Each fault strikes once, so all four loads must recover and end with the right image.
TEST(MapemuProgram, EpromEmuNgFaultsEndInARetryOrAFailure)
{
    // Frames: 1 the lone LF (an empty line), 2 :EMUOFF, 3 :DIR, 4 its data,
    // 5 :DIR, 6 its data, 7 :ini32, 8 :EMUON.
    const FaultCase cases[] = {
        {"lost reply line", {"--fault", "lost-ack:8"}, 0, nullptr},
        {":DIR unanswered", {"--fault", "lost-ack:3"}, 0, nullptr},
        {"reset mid-load", {"--fault", "reset:4"}, 0, nullptr},
        {"short reply", {"--fault", "short:2"}, 0, nullptr},
    };
    expect_fault_outcomes("emu-ng", cases, std::size(cases));
}

// The old firmware runs through the same checks because status 0 there demands the right memory as
// well, whichever commands carried it.
TEST(MapemuProgram, EpromEmuNgThatStopsAnsweringFailsAndOlderFirmwareLoads)
{
    const FaultCase cases[] = {
        {"silent from the data on", {"--fault", "mute:4"}, 5, "did not answer"},
        {"unplugged", {"--fault", "gone:4"}, 19, "is gone"},
        // not a fault: firmware that takes :dml and :SBN only, found out after a reset
        {"older firmware", {"--old-firmware"}, 0, nullptr},
    };
    expect_fault_outcomes("emu-ng", cases, std::size(cases));
}

TEST(MapemuProgram, NothingBehindThePortFailsInSeconds)
{
    ScratchDir dir;
    std::string hex = dir.file("image.hex", hex_text(sample_image()));
    // Without a frame number the simulator answers nothing from the start.
    SimulatedDevice device("ostrich", {"--fault", "mute"});
    // A steady clock, so that setting the system time during the run cannot change the result.
    auto start = std::chrono::steady_clock::now();
    ProgramRun load = mapemu({device.port(), "load", hex});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(load.status, 5) << load.err;
    EXPECT_TRUE(has(load.err, "No emulator answered on " + device.port())) << load.err;
    EXPECT_LT(seconds, 10.0);
}

TEST(MapemuProgram, FailuresBeforeTheDevice)
{
    ScratchDir dir;
    std::string hex = dir.file("image.hex", hex_text(sample_image()));
    // An ordinary file with known content; the last line of the test checks that trying it as a
    // port did not write to it.
    std::string not_a_port = dir.file("not-a-port", "keep me");
    const std::string usage =
        "Format is MAPEMU [--device ostrich|emu-ng] [--bank N] [--fill-bank] Port info|load HexFile|verify "
        "HexFile|read: Invalid argument\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Most cases name /dev/null as the port. It is no serial port, so an image error reported
    // there shows that the image is read before the port is opened. The statuses are errno values:
    // 22 EINVAL, 2 ENOENT, 34 ERANGE.
    const Case cases[] = {
        {"no argument", {}, 22, usage},
        {"no command", {"/dev/null"}, 22, usage},
        {"load without an image", {"/dev/null", "load"}, 22, usage},
        {"read with an image", {"/dev/null", "read", hex}, 22, usage},
        {"unknown command", {"/dev/null", "erase"}, 22, usage},
        {"unknown option", {"--speed", "9600", "/dev/null", "info"}, 22, usage},
        {"unknown device", {"--device", "willem", "/dev/null", "info"}, 22, "Device must be ostrich or emu-ng: Invalid argument\r\n"},
        {"bank 8", {"--bank", "8", "/dev/null", "info"}, 22, "Bank must be 0 to 7: Invalid argument\r\n"},
        {"missing image", {"/dev/null", "load", dir.path() + "/none.hex"}, 2,
         "Could not open input hex file: No such file or directory\r\n"},
        {"bad image", {"/dev/null", "load", dir.file("bad.hex", ":01000000G7\r\n")}, 34,
         "Invalid value in hex file: Result too large\r\n"},
        {"missing port", {dir.path() + "/ttyUSB9", "info"}, 2,
         "Could not open port " + dir.path() + "/ttyUSB9: No such file or directory\r\n"},
        {"a file for a port", {not_a_port, "load", hex}, 22,
         "Could not open port " + not_a_port + ": it is no serial port\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = mapemu(c.args);
        EXPECT_EQ(run.status, c.status);
        // The whole text is compared, so a second message or another line end fails the case.
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(read_file(not_a_port), "keep me");
}

TEST(MapemuProgram, HelpAndVersionGoToStandardOutput)
{
    // Neither option needs a port, and the answer is a success: it goes to standard output, and
    // standard error stays empty.
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        ProgramRun run = mapemu({option});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(has(run.out, "mapemu")) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

#if defined(WINE_COMMAND)
// mapemu.exe under Wine, through a COM port that Wine maps to the
// simulator's terminal: the Win32 serial calls against the same device.
class MapemuWindows : public ::testing::TestWithParam<ProgramSet> {};

// Takes the last of program_sets() as the one for Wine, so the order of that list matters here.
// back() needs at least one set.
std::vector<ProgramSet> wine_sets()
{
    std::vector<ProgramSet> sets = program_sets();
    return {sets.back()};
}

INSTANTIATE_TEST_SUITE_P(Hosts, MapemuWindows, ::testing::ValuesIn(wine_sets()), program_set_name);

TEST_P(MapemuWindows, LoadVerifyAndReadThroughAComPort)
{
    ScratchDir dir;
    EpromImage image = sample_image();
    std::string hex = dir.file("image.hex", hex_text(image));
    SimulatedDevice device("ostrich");
    // COM7 is this test's alone in the shared prefix.
    std::string link = std::string(WINE_PREFIX) + "/dosdevices/com7";
    // A link left by a run that was cut short would make create_symlink throw. Removing a link
    // that is not there is no error.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(device.port(), link);
    RunOptions options;
    // Three times the limit of the native runs.
    options.time_limit_seconds = 60;
    const ProgramSet& wine = GetParam();
    auto run = [&](const std::vector<std::string>& args) {
        // The member pointer picks mapemu out of the set, and the set knows how its programs are
        // started.
        return wine.run(&ProgramSet::mapemu, args, options);
    };
    ProgramRun load = run({"COM7", "load", hex});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(slot_bytes(device.memory(), 0, 0xF000), bytes_of(image));
    EXPECT_EQ(run({"COM7", "verify", hex}).status, 0);
    ProgramRun read = run({"COM7", "read"});
    EXPECT_EQ(read.status, 0) << read.err;
    // The text must match to the last byte, so the Windows program may not turn CR LF into CR CR
    // LF.
    EXPECT_EQ(read.out, hex_text(image));
    // The simulator's terminal goes away with the test, so the link must not outlive it.
    std::filesystem::remove(link);
}
#endif
