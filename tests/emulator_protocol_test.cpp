// The emulators' protocol cores without a port: frames, reply verdicts,
// where the image goes and how changes become frames.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "emu_ng_commands.h"
#include "image_placement.h"
#include "ostrich_frames.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The buffer has to hold a bulk write of 4102 bytes, so for a two-byte version request nearly all
// of it lies beyond the frame. Cutting at size keeps that tail out of the comparisons.
Bytes bytes_of(const OstrichFrame& frame)
{
    return {frame.bytes.begin(), frame.bytes.begin() + static_cast<std::ptrdiff_t>(frame.size)};
}

// Frames are compared as text so that a mismatch prints as readable bytes. Each byte brings its
// own trailing space, so 0x5A, 0x57 gives "5A 57 " and an expected literal must end in a space
// too.
std::string hex(const Bytes& bytes)
{
    std::string text;
    // Two digits, the space and the terminating null fill these four characters exactly; a longer
    // format needs a larger buffer, or snprintf cuts the text.
    char pair[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", byte);
        text += pair;
    }
    return text;
}

// Since 13 is odd, 256 successive addresses get 256 different values (5, 18, 31 and so on), so a
// shifted or swapped byte shows up. The pattern starts again after 256 bytes.
EpromImage counting_image()
{
    EpromImage image;
    for (std::size_t a = 0; a < EPROM_BYTES; ++a)
        image.bytes[a] = static_cast<std::uint8_t>(a * 13 + 5);
    return image;
}

}

TEST(OstrichFrames, ShortFramesAreTheWorkedOnes)
{
    const std::uint8_t data[] = {0x3A, 0x41};
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. All builders share one
        // signature so that one loop can run them; those without a payload ignore the span.
        void (*build)(OstrichFrame&, std::span<const std::uint8_t>);
        Bytes frame;
        std::size_t reply_size;
    };
    // Apart from the version request, the last byte of each frame is the low byte of the sum of
    // those before it: 0x42 + 0x52 + 0x00 = 0x94. A read is answered by its data and one checksum
    // byte, so 255 bytes make a reply of 256. A bulk read counts blocks of 256 bytes, so 16 blocks
    // give 4096 + 1, and its frame carries just the upper two address bytes.
    const Case cases[] = {
        {"version", [](OstrichFrame& f, std::span<const std::uint8_t>) { version_frame(f); }, {0x56, 0x56}, 3},
        {"set read/write bank 0", [](OstrichFrame& f, std::span<const std::uint8_t>) { set_bank_frame(f, BankKind::ReadWrite, 0); },
         {0x42, 0x52, 0x00, 0x94}, 1},
        {"set emulation bank 0", [](OstrichFrame& f, std::span<const std::uint8_t>) { set_bank_frame(f, BankKind::Emulation, 0); },
         {0x42, 0x45, 0x00, 0x87}, 1},
        {"set emulation bank 7", [](OstrichFrame& f, std::span<const std::uint8_t>) { set_bank_frame(f, BankKind::Emulation, 7); },
         {0x42, 0x45, 0x07, 0x8E}, 1},
        {"get read/write bank", [](OstrichFrame& f, std::span<const std::uint8_t>) { get_bank_frame(f, BankKind::ReadWrite); },
         {0x42, 0x52, 0x52, 0xE6}, 1},
        {"get emulation bank", [](OstrichFrame& f, std::span<const std::uint8_t>) { get_bank_frame(f, BankKind::Emulation); },
         {0x42, 0x45, 0x52, 0xD9}, 1},
        // 0x57 + 0x02 + 0xFC + 0x20 + 0x3A + 0x41 = 0x1F0
        {"write two bytes at 0xFC20", [](OstrichFrame& f, std::span<const std::uint8_t> d) { write_frame(f, 0xFC20, d); },
         {0x57, 0x02, 0xFC, 0x20, 0x3A, 0x41, 0xF0}, 1},
        {"read 255 bytes at 0xF000", [](OstrichFrame& f, std::span<const std::uint8_t>) { read_frame(f, 0xF000, 255); },
         {0x52, 0xFF, 0xF0, 0x00, 0x41}, 256},
        {"bulk read of a 4 KB image", [](OstrichFrame& f, std::span<const std::uint8_t>) { bulk_read_frame(f, 0x00F000, 16); },
         {0x5A, 0x52, 0x10, 0x00, 0xF0, 0xAC}, 4097},
        {"bulk read in bank 3", [](OstrichFrame& f, std::span<const std::uint8_t>) { bulk_read_frame(f, 0x03F000, 16); },
         {0x5A, 0x52, 0x10, 0x03, 0xF0, 0xAF}, 4097},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OstrichFrame frame;
        c.build(frame, std::span<const std::uint8_t>(data));
        EXPECT_EQ(hex(bytes_of(frame)), hex(c.frame));
        EXPECT_EQ(frame.reply_size, c.reply_size);
    }
}

TEST(OstrichFrames, BulkWriteCarriesTheImageAndItsSum)
{
    EpromImage image = counting_image();
    OstrichFrame frame;
    bulk_write_frame(frame, bank_address(0, 0xF000), image.bytes);
    // Five header bytes, the image and one checksum byte. The size is asserted because the checks
    // below index the frame by it.
    ASSERT_EQ(frame.size, 5u + 4096 + 1);
    // 0x10 is the block count, 16 * 256 = 4096 bytes, and 00 F0 are the upper two bytes of the
    // address.
    EXPECT_EQ(hex(Bytes(frame.bytes.begin(), frame.bytes.begin() + 5)), "5A 57 10 00 F0 ");
    unsigned data_sum = 0;
    for (std::uint8_t byte : image.bytes)
        data_sum += byte;
    EXPECT_EQ(frame.bytes[5 + 4095], image.bytes[4095]);
    // The header alone sums to 0x5A + 0x57 + 0x10 + 0x00 + 0xF0 = 0x1B1, whose low byte is the
    // 0xB1 here. The cast drops the carries, as a one-byte checksum does.
    EXPECT_EQ(frame.bytes[frame.size - 1], static_cast<std::uint8_t>(0xB1 + data_sum));
}

TEST(OstrichFrames, RepliesAreJudged)
{
    // A reply is judged against the request it answers, so there is one frame for each kind of
    // reply. The cases below hold references to these four, which must therefore live as long as
    // the table does.
    OstrichFrame ack;
    set_bank_frame(ack, BankKind::ReadWrite, 0);
    OstrichFrame version;
    version_frame(version);
    OstrichFrame bank;
    get_bank_frame(bank, BankKind::Emulation);
    OstrichFrame read;
    read_frame(read, 0xF000, 3);
    struct Case {
        const char* name;
        const OstrichFrame& frame;
        Bytes reply;
        ReplyVerdict verdict;
    };
    // The same byte can mean different things: a lone '?' refuses a bank or version request, but
    // after a read it may be the first data byte, so the verdict stays Incomplete until the full
    // length is in. The read sums work out as 1 + 2 + 0xFD = 0x100, low byte 0x00, and 1 + 2 + 3 =
    // 6, which is not the 7 received.
    const Case cases[] = {
        {"ack", ack, {'O'}, ReplyVerdict::Good},
        {"refused", ack, {'?'}, ReplyVerdict::Refused},
        {"nothing yet", ack, {}, ReplyVerdict::Incomplete},
        {"another byte", ack, {0x00}, ReplyVerdict::Unexpected},
        {"two bytes for one", ack, {'O', 'O'}, ReplyVerdict::Unexpected},
        {"version 2.0", version, {0x14, 0x05, 'O'}, ReplyVerdict::Good},
        {"version without its O", version, {0x14, 0x05, 0x00}, ReplyVerdict::Unexpected},
        {"version refused", version, {'?'}, ReplyVerdict::Refused},
        {"bank 3", bank, {3}, ReplyVerdict::Good},
        {"no such bank", bank, {8}, ReplyVerdict::Unexpected},
        {"read with its sum", read, {1, 2, 0xFD, 0x00}, ReplyVerdict::Good},
        {"read, sum wrong", read, {1, 2, 3, 0x07}, ReplyVerdict::BadChecksum},
        {"read data starting with ?", read, {'?'}, ReplyVerdict::Incomplete},
        {"read cut short", read, {1, 2}, ReplyVerdict::Incomplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judge_reply(c.frame, c.reply), c.verdict);
    }
}

// A 4 KB image fits sixteen times into a 64 KB space. The single slot at 0xF000 is the last of
// these sixteen.
TEST(ImagePlacement, SlotsAreTheTopOneOrAllSixteen)
{
    ImageSlots top = image_slots(false);
    ASSERT_EQ(top.count, 1u);
    EXPECT_EQ(top.offsets[0], 0xF000u);
    ImageSlots all = image_slots(true);
    ASSERT_EQ(all.count, 16u);
    for (std::size_t i = 0; i < all.count; ++i)
        EXPECT_EQ(all.offsets[i], i * 0x1000);
}

TEST(ImagePlacement, ChangesBecomeTheFewestRanges)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> changed;
        std::vector<std::pair<int, int>> ranges; // start, length
    };
    // A range covers at most 255 bytes, counted from its first to its last changed byte: 0x100 to
    // 0x1FE is 255, while 0x1FF would make it 256 and so starts a new one. The four quarters lie
    // 0x400 apart, too far to join.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one byte", {0x0C20}, {{0x0C20, 1}}},
        // a typed value in a merged image: the byte in each quarter
        {"a cell in four quarters", {0x0020, 0x0420, 0x0820, 0x0C20},
         {{0x0020, 1}, {0x0420, 1}, {0x0820, 1}, {0x0C20, 1}}},
        {"two bytes, the gap sent along", {0x100, 0x105}, {{0x100, 6}}},
        {"255 bytes apart reach: one frame", {0x100, 0x1FE}, {{0x100, 255}}},
        {"one further: two frames", {0x100, 0x1FF}, {{0x100, 1}, {0x1FF, 1}}},
        {"the last byte", {0xFFF}, {{0xFFF, 1}}},
    };
    EpromImage before = counting_image();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EpromImage after = before;
        // Flipping all bits changes a byte whatever its value was. An address listed twice in a
        // case would flip back and count as unchanged.
        for (std::size_t a : c.changed)
            after.bytes[a] ^= 0xFF;
        ChangeRanges changes = change_ranges(before, after);
        // This must stop the test on a mismatch, because the loop below uses the same index for
        // the expected ranges.
        ASSERT_EQ(changes.count, c.ranges.size());
        std::size_t covered = 0;
        for (std::size_t i = 0; i < changes.count; ++i) {
            EXPECT_EQ(changes.ranges[i].start, c.ranges[i].first);
            EXPECT_EQ(changes.ranges[i].length, c.ranges[i].second);
            covered += changes.ranges[i].length;
        }
        // The total counts the bytes to be sent, including unchanged ones inside a gap: changes at
        // 0x100 and 0x105 make it 6, not 2.
        EXPECT_EQ(changes.bytes, covered);
    }
}

TEST(ImagePlacement, EveryByteChangedFitsTheBound)
{
    EpromImage before;
    EpromImage after;
    after.bytes.fill(1);
    ChangeRanges changes = change_ranges(before, after);
    // With at most 255 bytes to a range, 4096 changed bytes take 17 of them: sixteen full ones
    // cover 4080 and the last holds the remaining 16. The array of ranges has to be large enough
    // for this case.
    EXPECT_EQ(changes.count, MAX_CHANGE_RANGES);
    EXPECT_EQ(changes.bytes, EPROM_BYTES);
    EXPECT_EQ(changes.ranges[changes.count - 1].start + changes.ranges[changes.count - 1].length, 4096);
}

TEST(EmuNgCommands, LoadingIsOffDataInitOn)
{
    EpromImage image = counting_image();
    struct Case {
        EmuNgUpload upload;
        std::vector<std::string> texts;
    };
    // Each data chunk is announced by the command and then by its start address and length on two
    // lines. Dir moves two chunks of 2048 bytes, Sbn eight of 512; both finish with :ini32 and
    // then :EMUON.
    const Case cases[] = {
        {EmuNgUpload::Dir, {":EMUOFF\r\n", ":DIR\r\n", "0\n2048\n", ":DIR\r\n", "2048\n2048\n", ":ini32\r\n", ":EMUON\r\n"}},
        {EmuNgUpload::Sbn,
         {":dml\r\n", ":SBN\r\n", "0\n512\n", ":SBN\r\n", "512\n512\n", ":SBN\r\n", "1024\n512\n", ":SBN\r\n",
          "1536\n512\n", ":SBN\r\n", "2048\n512\n", ":SBN\r\n", "2560\n512\n", ":SBN\r\n", "3072\n512\n", ":SBN\r\n",
          "3584\n512\n", ":ini32\r\n", ":EMUON\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upload == EmuNgUpload::Dir ? ":DIR" : ":SBN");
        std::vector<std::string> texts;
        std::size_t data_bytes = 0;
        EmuNgStep step;
        // The step function returns false past the last step, which ends the loop. One step object
        // is refilled each round, so its text is copied into a string before the next call.
        for (std::size_t i = 0; emu_ng_load_step(image, c.upload, i, step); ++i) {
            texts.emplace_back(step.text_view());
            if (!step.data.empty()) {
                // each chunk is the image's bytes at its start address
                EXPECT_EQ(step.data.data(), image.bytes.data() + data_bytes);
                data_bytes += step.data.size();
            }
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(data_bytes, EPROM_BYTES);
    }
}

TEST(EmuNgCommands, ReplyLinesAreJudged)
{
    struct Case {
        EmuNgExpect expect;
        const char* received;
        EmuNgVerdict verdict;
    };
    // Text that could still grow into the expected reply is Incomplete; text that has already
    // departed from it is Unexpected, even without a line end, as with "ACX". So "->" may still
    // become "->in", whereas a prompt cannot begin with "-".
    const Case cases[] = {
        {EmuNgExpect::BusReleased, "-> HW: v2.1, FW: 2.0rc12\r\n-> Bus set to 27512 EPROM Memory\r\n", EmuNgVerdict::Good},
        // a host that reads one line per command drifts here
        {EmuNgExpect::BusReleased, "-> HW: v2.1, FW: 2.0rc12\r\n", EmuNgVerdict::Incomplete},
        {EmuNgExpect::BusReleased, "EPROM EMU NG booting\r\n", EmuNgVerdict::Unexpected},
        {EmuNgExpect::BusSet2732, "-> Bus set to 2732 EPROM Memory\r\n", EmuNgVerdict::Good},
        {EmuNgExpect::BusSet2732, "-> Bus set to 27512 EPROM Memory\r\n", EmuNgVerdict::Unexpected},
        {EmuNgExpect::BusSet2732, "-> Bus set to 2732 EPR", EmuNgVerdict::Incomplete},
        {EmuNgExpect::Running, "-> Emulator Running.\r\n", EmuNgVerdict::Good},
        {EmuNgExpect::Prompt, ">", EmuNgVerdict::Good},
        {EmuNgExpect::Prompt, ">\r\n", EmuNgVerdict::Good},
        {EmuNgExpect::Prompt, "\r\n>", EmuNgVerdict::Good}, // the line end of the prompt before
        {EmuNgExpect::Prompt, "", EmuNgVerdict::Incomplete},
        {EmuNgExpect::Prompt, "-> Bus set", EmuNgVerdict::Unexpected},
        {EmuNgExpect::In, "->", EmuNgVerdict::Incomplete},
        {EmuNgExpect::In, "->in\r\n", EmuNgVerdict::Good},
        {EmuNgExpect::Ack, "ACK\r\n", EmuNgVerdict::Good},
        {EmuNgExpect::Ack, "ACX", EmuNgVerdict::Unexpected},
    };
    for (const Case& c : cases) {
        // A scoped enum has no stream output of its own, so the trace shows its number.
        SCOPED_TRACE(::testing::Message() << "judge_emu_ng_reply(" << static_cast<int>(c.expect) << ", \""
                                          << c.received << "\")");
        EXPECT_EQ(judge_emu_ng_reply(c.expect, c.received), c.verdict);
    }
}
