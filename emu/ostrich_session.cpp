// Frames to an Ostrich with retries, pipelined writes and smaller bulk
// frames after a short reply.
#include "ostrich_session.h"

#include <cerrno>
#include <cstdio>

#include "hex_format.h"

namespace {

// Carries frames to the device and back, repeating them until the reply is good or the tries run
// out. Most operations hand exchange a builder, and read their result from reply_ before the next
// exchange overwrites it. Range writes take a faster path: send_batch sends up to 16 frames before
// it looks at the replies, and falls back on exchange when one is missing or wrong. bulk_blocks_
// is shared by slot reads and writes, so trouble in one also makes the other's frames smaller.
const char* name_of(BankKind kind)
{
    switch (kind) {
    case BankKind::ReadWrite:
        return "read/write";
    case BankKind::Emulation:
        return "emulation";
    case BankKind::Persistent:
        return "persistent";
    }
    return "";
}

std::span<const std::uint8_t> image_part(const EpromImage& image, std::size_t start, std::size_t size)
{
    return std::span<const std::uint8_t>(image.bytes).subspan(start, size);
}

}

int OstrichSession::reply_timeout_ms(const OstrichFrame& frame) const
{
    // Twice the wire time of both directions is added, so a 4 KB bulk frame is not held to the
    // limit of a three-byte reply.
    return OSTRICH_REPLY_MS + 2 * link_.wire_ms(frame.size + frame.reply_size);
}

void OstrichSession::fail(Failure& failure, const char* what, ReadEnd end, ReplyVerdict verdict,
                          std::size_t received, const OstrichFrame& frame) const
{
    const char* port = link_.path();
    // Tested first, because the verdict may say nothing about a port that ended.
    if (end == ReadEnd::Gone) {
        set_device_failure(failure, ENODEV, "Ostrich on %s is gone (the port ends) during %s", port, what);
        return;
    }
    // Silence also leaves the verdict at Incomplete, so it is told apart here from a reply that
    // stopped halfway.
    if (end == ReadEnd::TimedOut && received == 0) {
        set_device_failure(failure, EIO, "Ostrich on %s did not answer %s after %d tries", port, what, tries_);
        return;
    }
    switch (verdict) {
    case ReplyVerdict::Refused:
        set_device_failure(failure, EIO, "Ostrich on %s refused %s ('?', a bad checksum) after %d tries", port, what,
                           tries_);
        return;
    case ReplyVerdict::BadChecksum:
        set_device_failure(failure, EIO, "Ostrich on %s answered %s with a bad checksum after %d tries", port, what,
                           tries_);
        return;
    case ReplyVerdict::Incomplete:
        set_device_failure(failure, EIO, "Ostrich on %s gave a short reply to %s (%zu of %zu bytes) after %d tries",
                           port, what, received, frame.reply_size, tries_);
        return;
    case ReplyVerdict::Good:
    case ReplyVerdict::Unexpected:
        break;
    }
    set_device_failure(failure, EIO, "Ostrich on %s answered %s out of step after %d tries", port, what,
                       tries_);
}

// Returns true with the good reply in reply_, or false with failure filled in. build runs for
// every try and not once, because a failed try may have lowered bulk_blocks_ and the next frame
// must then be smaller. It also writes what_, which the failure message uses.
template <typename Build>
bool OstrichSession::exchange(Build build, Failure& failure)
{
    ReadEnd end = ReadEnd::TimedOut;
    ReplyVerdict verdict = ReplyVerdict::Incomplete;
    for (int attempt = 0; attempt < tries_; ++attempt) {
        build(frame_);
        // A false from either call counts as a lost port and ends the tries, since sending again
        // could not help.
        if (!link_.settle() || !link_.send(frame_.view())) {
            end = ReadEnd::Gone;
            break;
        }
        verdict = ReplyVerdict::Incomplete;
        // Judging as bytes arrive lets the wait end early: a lone '?' in place of the three
        // version bytes is Refused at once.
        end = link_.receive(std::span(reply_).first(frame_.reply_size), received_, reply_timeout_ms(frame_),
                            [&](std::span<const std::uint8_t> got) {
                                verdict = judge_reply(frame_, got);
                                return verdict != ReplyVerdict::Incomplete;
                            });
        if (end == ReadEnd::Gone)
            break;
        // A read refused by '?' shows as one byte and then silence.
        if (end == ReadEnd::TimedOut && received_ == 1 && reply_[0] == OSTRICH_REFUSED)
            verdict = ReplyVerdict::Refused;
        if (end == ReadEnd::Done && verdict == ReplyVerdict::Good) {
            // The good reply may be a late one to an earlier try: the reply
            // to this one would still come.
            if (attempt > 0)
                link_.mark_unsettled();
            return true;
        }
        link_.mark_unsettled();
        // A slow host lost part of a long reply, or a long frame went
        // unanswered: later bulk frames are smaller.
        if (frame_.size > BULK_BLOCK_BYTES || frame_.reply_size > BULK_BLOCK_BYTES) {
            // Halves 16, 8, 4, 2, 1 and stays there. Even a one-block frame passes the size test
            // above (5 + 256 + 1 = 262), so without this guard the count would reach 0 and the
            // slot loops would never advance.
            if (bulk_blocks_ > 1)
                bulk_blocks_ /= 2;
        }
    }
    fail(failure, what_.data(), end, verdict, received_, frame_);
    return false;
}

bool OstrichSession::identify(OstrichVersion& version, Failure& failure)
{
    auto build = [&](OstrichFrame& frame) {
        version_frame(frame);
        std::snprintf(what_.data(), what_.size(), "the version frame (VV)");
    };
    if (!exchange(build, failure))
        return false;
    version.hardware = reply_[0];
    version.firmware = reply_[1];
    return true;
}

bool OstrichSession::use_bank(unsigned bank, Failure& failure)
{
    // Kept even if an exchange below fails; write_ranges sets this bank again when a batch goes
    // wrong.
    bank_ = bank;
    for (BankKind kind : {BankKind::ReadWrite, BankKind::Emulation}) {
        auto build = [&](OstrichFrame& frame) {
            set_bank_frame(frame, kind, bank);
            std::snprintf(what_.data(), what_.size(), "setting the %s bank to %u", name_of(kind), bank);
        };
        if (!exchange(build, failure))
            return false;
    }
    return true;
}

bool OstrichSession::read_bank(BankKind kind, unsigned& bank, Failure& failure)
{
    auto build = [&](OstrichFrame& frame) {
        get_bank_frame(frame, kind);
        std::snprintf(what_.data(), what_.size(), "the question for the %s bank", name_of(kind));
    };
    if (!exchange(build, failure))
        return false;
    // Below OSTRICH_BANKS, as judge_reply accepts no other bank reply.
    bank = reply_[0];
    return true;
}

// The blocks of the next bulk frame from done on: bulk_blocks_, or what is left.
static std::size_t next_blocks(std::size_t bulk_blocks, std::size_t done)
{
    // Exact, as done moves in whole blocks: at 3072, 1024 bytes or 4 blocks are left.
    std::size_t left = (EPROM_BYTES - done) / BULK_BLOCK_BYTES;
    return bulk_blocks < left ? bulk_blocks : left;
}

// Returning false can leave the slot partly written.
bool OstrichSession::write_slot(std::uint32_t address, const EpromImage& image, Failure& failure)
{
    std::size_t done = 0;
    std::size_t size = 0;
    while (done < EPROM_BYTES) {
        std::uint32_t at = address + static_cast<std::uint32_t>(done);
        auto build = [&](OstrichFrame& frame) {
            // Set anew at every try, and declared outside so the loop sees the size that got
            // through. If 4096 bytes fail and 2048 succeed on the next try, done becomes 2048 and
            // the rest follows from there.
            size = next_blocks(bulk_blocks_, done) * BULK_BLOCK_BYTES;
            bulk_write_frame(frame, at, image_part(image, done, size));
            // The range is inclusive: 4096 bytes at 0x2F000 are named as 0xF000 to 0xFFFF in bank
            // 2.
            std::snprintf(what_.data(), what_.size(), "the bulk write of %s-%s in bank %u",
                          hex_address_text(at & 0xFFFF).c_str(),
                          hex_address_text(static_cast<unsigned>((at & 0xFFFF) + size - 1)).c_str(), at >> 16);
        };
        if (!exchange(build, failure))
            return false;
        done += size;
    }
    return true;
}

// On failure, image may already hold some of the blocks read, so its contents count only when this
// returns true.
bool OstrichSession::read_slot(std::uint32_t address, EpromImage& image, Failure& failure)
{
    std::size_t done = 0;
    std::size_t size = 0;
    while (done < EPROM_BYTES) {
        std::uint32_t at = address + static_cast<std::uint32_t>(done);
        auto build = [&](OstrichFrame& frame) {
            size = next_blocks(bulk_blocks_, done) * BULK_BLOCK_BYTES;
            bulk_read_frame(frame, at, size / BULK_BLOCK_BYTES);
            std::snprintf(what_.data(), what_.size(), "the bulk read of %s-%s in bank %u",
                          hex_address_text(at & 0xFFFF).c_str(),
                          hex_address_text(static_cast<unsigned>((at & 0xFFFF) + size - 1)).c_str(), at >> 16);
        };
        if (!exchange(build, failure))
            return false;
        // Copies size bytes only, which leaves out the checksum that follows them in reply_.
        std::copy(reply_.begin(), reply_.begin() + static_cast<std::ptrdiff_t>(size),
                  image.bytes.begin() + static_cast<std::ptrdiff_t>(done));
        done += size;
    }
    return true;
}

// Sends count frames without waiting between them, then collects one acknowledgement byte for
// each. A false result does not tell which frames landed, so the caller has to treat the whole
// batch as unsent.
bool OstrichSession::send_batch(std::size_t count)
{
    if (!link_.settle())
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!link_.send(batch_[i].view()))
            return false;
    }
    std::size_t wire = 0;
    // Each frame is counted with its one-byte reply: 16 frames of 260 bytes make 16 * 261 = 4176.
    for (std::size_t i = 0; i < count; ++i)
        wire += batch_[i].size + 1;
    ReadEnd end = link_.receive(std::span(reply_).first(count), received_, OSTRICH_REPLY_MS + 2 * link_.wire_ms(wire),
                                [](std::span<const std::uint8_t> got) { return got.back() != OSTRICH_ACK; });
    // The callback above looks only at the newest byte, so a wrong one followed by an
    // acknowledgement in the same read is found here.
    for (std::size_t i = 0; i < received_; ++i) {
        if (reply_[i] != OSTRICH_ACK)
            end = ReadEnd::TimedOut;
    }
    if (end == ReadEnd::Done && received_ == count)
        return true;
    link_.mark_unsettled();
    return false;
}

bool OstrichSession::write_ranges(const ImageSlots& slots, const EpromImage& image, const ChangeRanges& changes,
                                  Failure& failure)
{
    // Every frame of a batch is sent again alone when the batch fails: writes
    // are idempotent, so a frame that did land lands again unchanged.
    std::size_t count = 0;
    // Sends what has gathered and empties the batch; with nothing gathered it succeeds without
    // touching the port.
    auto flush = [&]() {
        if (count == 0 || send_batch(count)) {
            count = 0;
            return true;
        }
        if (!use_bank(bank_, failure))
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            auto build = [&](OstrichFrame& frame) {
                // The copy brings its expected reply along, so exchange judges it like a freshly
                // built frame.
                frame = batch_[i];
                // The address is taken back out of the write header, after 'W' and the count:
                // 0xF0, 0x10 gives 0xF010.
                std::uint16_t at = static_cast<std::uint16_t>(frame.bytes[2] << 8 | frame.bytes[3]);
                std::snprintf(what_.data(), what_.size(), "the write of %u bytes at %s", frame.bytes[1],
                              hex_address_text(at).c_str());
            };
            if (!exchange(build, failure))
                return false;
        }
        count = 0;
        return true;
    };
    for (std::uint32_t offset : slots.view()) {
        for (const ImageRange& range : changes.view()) {
            // Fits 16 bits, since the top slot ends at 0xF000 + 4095 = 0xFFFF and a range stays
            // within the image.
            write_frame(batch_[count++], static_cast<std::uint16_t>(offset + range.start),
                        image_part(image, range.start, range.length));
            // A full batch must go before the next range, or count would index past batch_.
            if (count == batch_.size() && !flush())
                return false;
        }
    }
    // Sends the last, partly filled batch; without changes nothing is sent and the result is true.
    return flush();
}
