// A conversation with an Ostrich: each frame sent, its reply judged, and a
// bounded number of tries before a failure that names what did not answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "device_link.h"
#include "eprom_image.h"
#include "image_placement.h"
#include "ostrich_frames.h"

constexpr int OSTRICH_TRIES = 3;
// Hosts wait 0.4 to 1 s; the wire time of the frame and its reply comes on top.
constexpr int OSTRICH_REPLY_MS = 400;
constexpr std::size_t MAX_PIPELINED_FRAMES = 16;

struct OstrichVersion {
    std::uint8_t hardware = 0;
    std::uint8_t firmware = 0;
};

class OstrichSession {
public:
    explicit OstrichSession(DeviceLink& link) : link_(link) {}

    // Each frame is tried this often (OSTRICH_TRIES unless set): once, for a
    // quick look whether a device that failed answers again.
    void set_tries(int tries) { tries_ = tries; }

    // The version frame.
    bool identify(OstrichVersion& version, Failure& failure);
    // Makes bank both the read/write and the emulation bank, so that writes
    // reach what the target reads.
    bool use_bank(unsigned bank, Failure& failure);
    bool read_bank(BankKind kind, unsigned& bank, Failure& failure);

    // The whole image at a slot's 24-bit address, in bulk frames; a short or
    // missing reply makes the following frames smaller.
    bool write_slot(std::uint32_t address, const EpromImage& image, Failure& failure);
    bool read_slot(std::uint32_t address, EpromImage& image, Failure& failure);

    // The ranges of image, at each slot offset of the read/write bank, as
    // write frames sent back to back; a batch that is not acknowledged
    // whole is sent again frame by frame, after the banks are set again (a
    // device that reset meanwhile is back on its persistent bank).
    bool write_ranges(const ImageSlots& slots, const EpromImage& image, const ChangeRanges& changes,
                      Failure& failure);

private:
    // build(frame) makes the frame anew for every try and names it in what_.
    template <typename Build>
    bool exchange(Build build, Failure& failure);
    bool send_batch(std::size_t count);
    int reply_timeout_ms(const OstrichFrame& frame) const;
    void fail(Failure& failure, const char* what, ReadEnd end, ReplyVerdict verdict, std::size_t received,
              const OstrichFrame& frame) const;

    DeviceLink& link_;
    unsigned bank_ = 0; // the bank use_bank set last
    int tries_ = OSTRICH_TRIES;
    OstrichFrame frame_;
    std::array<std::uint8_t, MAX_REPLY_BYTES> reply_;
    std::size_t received_ = 0;
    std::size_t bulk_blocks_ = MAX_BULK_BLOCKS;
    std::array<char, 96> what_ {};
    std::array<OstrichFrame, MAX_PIPELINED_FRAMES> batch_;
};
