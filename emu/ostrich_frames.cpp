// Building the Ostrich's frames and judging its replies.
#include "ostrich_frames.h"

#include <algorithm>

namespace {

// Builds each request as bytes plus the kind and length of reply it expects, then judges received
// bytes against that expectation. A builder starts with begin, which empties the buffer and
// records the reply, appends the header and data, and closes with the checksum where the frame has
// one. judge_reply keeps no state, so it can be called again as a reply grows.
void begin(OstrichFrame& frame, OstrichReply reply, std::size_t reply_size)
{
    frame.size = 0;
    frame.reply = reply;
    frame.reply_size = reply_size;
}

void put(OstrichFrame& frame, std::uint8_t byte)
{
    frame.bytes[frame.size++] = byte;
}

void put_data(OstrichFrame& frame, std::span<const std::uint8_t> data)
{
    // The data must fit behind the header. The largest bulk frame takes 5 + 4096 + 1 = 4102 bytes,
    // exactly MAX_FRAME_BYTES.
    std::copy(data.begin(), data.end(), frame.bytes.begin() + static_cast<std::ptrdiff_t>(frame.size));
    frame.size += data.size();
}

// Every frame but VV ends with the sum of all it sent before.
void put_checksum(OstrichFrame& frame)
{
    // Has to come last: the sum covers what is in the buffer now. Reading 0x10 bytes at 0x1234
    // sums 0x52 + 0x10 + 0x12 + 0x34 = 0xA8.
    put(frame, frame_sum(frame.view()));
}

std::uint8_t high(std::uint32_t value)
{
    return static_cast<std::uint8_t>(value >> 8);
}

std::uint8_t low(std::uint32_t value)
{
    return static_cast<std::uint8_t>(value);
}

}

std::uint8_t frame_sum(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (std::uint8_t byte : bytes)
        sum += byte;
    // The cast keeps the sum modulo 256: 0xFF + 0x02 = 0x101 is sent as 0x01.
    return static_cast<std::uint8_t>(sum);
}

void version_frame(OstrichFrame& frame)
{
    begin(frame, OstrichReply::Version, 3);
    put(frame, 'V');
    put(frame, 'V');
}

void set_bank_frame(OstrichFrame& frame, BankKind kind, unsigned bank)
{
    begin(frame, OstrichReply::Ack, 1);
    put(frame, 'B');
    put(frame, static_cast<std::uint8_t>(kind));
    put(frame, static_cast<std::uint8_t>(bank));
    put_checksum(frame);
}

void get_bank_frame(OstrichFrame& frame, BankKind kind)
{
    begin(frame, OstrichReply::Bank, 1);
    put(frame, 'B');
    put(frame, static_cast<std::uint8_t>(kind));
    // Stands where set_bank_frame puts the bank number, which makes the frame a question.
    put(frame, 'R');
    put_checksum(frame);
}

void write_frame(OstrichFrame& frame, std::uint16_t address, std::span<const std::uint8_t> data)
{
    begin(frame, OstrichReply::Ack, 1);
    put(frame, 'W');
    // One byte holds the count, so 256 bytes would turn into 0.
    put(frame, static_cast<std::uint8_t>(data.size()));
    put(frame, high(address));
    put(frame, low(address));
    put_data(frame, data);
    put_checksum(frame);
}

void read_frame(OstrichFrame& frame, std::uint16_t address, std::size_t count)
{
    // One byte more than asked for: the sum that follows the data.
    begin(frame, OstrichReply::Data, count + 1);
    put(frame, 'R');
    put(frame, static_cast<std::uint8_t>(count));
    put(frame, high(address));
    put(frame, low(address));
    put_checksum(frame);
}

void bulk_write_frame(OstrichFrame& frame, std::uint32_t address, std::span<const std::uint8_t> data)
{
    begin(frame, OstrichReply::Ack, 1);
    put(frame, 'Z');
    put(frame, 'W');
    put(frame, static_cast<std::uint8_t>(data.size() / BULK_BLOCK_BYTES));
    // Only the upper two of the three address bytes are sent, hence the 256 alignment: 0x2F000
    // goes out as 0x02, 0xF0.
    put(frame, static_cast<std::uint8_t>(address >> 16));
    put(frame, high(address));
    put_data(frame, data);
    put_checksum(frame);
}

void bulk_read_frame(OstrichFrame& frame, std::uint32_t address, std::size_t blocks)
{
    begin(frame, OstrichReply::Data, blocks * BULK_BLOCK_BYTES + 1);
    put(frame, 'Z');
    put(frame, 'R');
    put(frame, static_cast<std::uint8_t>(blocks));
    put(frame, static_cast<std::uint8_t>(address >> 16));
    put(frame, high(address));
    put_checksum(frame);
}

ReplyVerdict judge_reply(const OstrichFrame& frame, std::span<const std::uint8_t> reply)
{
    if (reply.size() > frame.reply_size)
        return ReplyVerdict::Unexpected;
    // A lone '?' is a refusal for any frame; a read's data may begin with
    // '?', so there it counts only once no more bytes come.
    if (reply.size() == 1 && reply[0] == OSTRICH_REFUSED && frame.reply != OstrichReply::Data)
        return ReplyVerdict::Refused;
    if (reply.size() < frame.reply_size)
        return ReplyVerdict::Incomplete;
    // The reply has exactly reply_size bytes from here on, so the fixed indexes below are within
    // it.
    switch (frame.reply) {
    case OstrichReply::Ack:
        return reply[0] == OSTRICH_ACK ? ReplyVerdict::Good : ReplyVerdict::Unexpected;
    case OstrichReply::Version:
        return reply[2] == OSTRICH_ACK ? ReplyVerdict::Good : ReplyVerdict::Unexpected;
    case OstrichReply::Bank:
        return reply[0] < OSTRICH_BANKS ? ReplyVerdict::Good : ReplyVerdict::Unexpected;
    case OstrichReply::Data:
        // The last byte is the sum and stays out of its own check: data 0x80, 0x90 needs a final
        // 0x10.
        return frame_sum(reply.first(reply.size() - 1)) == reply.back() ? ReplyVerdict::Good
                                                                       : ReplyVerdict::BadChecksum;
    }
    return ReplyVerdict::Unexpected;
}
