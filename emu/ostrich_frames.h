// The Ostrich's binary frames: what the host sends and how each reply is
// judged. Pure functions of bytes; the session layer does the sending.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr unsigned OSTRICH_BAUD = 921600;
constexpr unsigned OSTRICH_BANKS = 8;
constexpr std::uint32_t OSTRICH_BANK_BYTES = 0x10000;
constexpr std::size_t BULK_BLOCK_BYTES = 256;
// A bulk frame carries at most one 4 KB slot, so a frame buffer holds any frame.
constexpr std::size_t MAX_BULK_BLOCKS = 16;
constexpr std::size_t MAX_WRITE_BYTES = 255; // some devices take a count of 0 as 256: never send it
constexpr std::size_t BULK_HEADER_BYTES = 5;  // Z, W or R, blocks, A23-16, A15-8
constexpr std::size_t WRITE_HEADER_BYTES = 4; // W, count, AH, AL
constexpr std::size_t MAX_FRAME_BYTES = BULK_HEADER_BYTES + MAX_BULK_BLOCKS * BULK_BLOCK_BYTES + 1;
constexpr std::size_t MAX_REPLY_BYTES = MAX_BULK_BLOCKS * BULK_BLOCK_BYTES + 1;
constexpr std::uint8_t OSTRICH_ACK = 'O';
constexpr std::uint8_t OSTRICH_REFUSED = '?';
constexpr std::uint8_t OSTRICH_HARDWARE_2_0 = 0x14;

enum class OstrichReply {
    Ack,     // 'O'
    Version, // hardware, firmware, 'O'
    Bank,    // one byte
    Data,    // the bytes read, then their 8-bit sum
};

struct OstrichFrame {
    std::array<std::uint8_t, MAX_FRAME_BYTES> bytes;
    std::size_t size = 0;
    OstrichReply reply = OstrichReply::Ack;
    std::size_t reply_size = 1;

    std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

enum class BankKind : std::uint8_t {
    ReadWrite = 'R',
    Emulation = 'E',
    Persistent = 'S',
};

// The 8-bit sum of the bytes, as frames and read replies carry it.
std::uint8_t frame_sum(std::span<const std::uint8_t> bytes);

// VV: the only frame without a checksum.
void version_frame(OstrichFrame& frame);
void set_bank_frame(OstrichFrame& frame, BankKind kind, unsigned bank);
// Asks which bank is set; kind is ReadWrite or Emulation.
void get_bank_frame(OstrichFrame& frame, BankKind kind);

// address is within the read/write bank; data is 1 to MAX_WRITE_BYTES bytes
// that do not cross the bank's end.
void write_frame(OstrichFrame& frame, std::uint16_t address, std::span<const std::uint8_t> data);
void read_frame(OstrichFrame& frame, std::uint16_t address, std::size_t count);

// address is the 24-bit memory address (bank in bits 16-18), 256-aligned;
// data is 1 to MAX_BULK_BLOCKS whole blocks.
void bulk_write_frame(OstrichFrame& frame, std::uint32_t address, std::span<const std::uint8_t> data);
void bulk_read_frame(OstrichFrame& frame, std::uint32_t address, std::size_t blocks);

enum class ReplyVerdict {
    Good,
    Incomplete,  // fewer bytes than the frame's reply: wait for more or call it short
    Refused,     // '?': the device saw a bad checksum
    BadChecksum, // a read reply whose sum does not match its data
    Unexpected,  // something else than the reply the frame gets
};

// Judges the bytes received for frame so far. A reply longer than the
// frame's is Unexpected: it belongs to no frame sent.
ReplyVerdict judge_reply(const OstrichFrame& frame, std::span<const std::uint8_t> reply);

// The 24-bit address of a bank offset.
constexpr std::uint32_t bank_address(unsigned bank, std::uint32_t offset)
{
    return static_cast<std::uint32_t>(bank) * OSTRICH_BANK_BYTES + offset;
}
