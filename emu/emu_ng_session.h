// A conversation with EPROM-EMU-NG: the reset at opening waited out, each
// command's reply lines checked, and a load begun again after a reset when
// the board's state is unknown.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "device_link.h"
#include "emu_ng_commands.h"
#include "eprom_image.h"

constexpr int EMU_NG_TRIES = 3;
constexpr int EMU_NG_REPLY_MS = 1000;
// A load that went wrong part way is begun again this often, after a reset.
constexpr int EMU_NG_LOADS = 2;
constexpr int EMU_NG_LINE_DOWN_MS = 100;

enum class StepEnd {
    Good,
    Silent, // nothing came
    Wrong,  // something else came, or too little
    Gone,
};

class EmuNgSession {
public:
    explicit EmuNgSession(DeviceLink& link) : link_(link) {}

    // Opens path: the board resets, so this waits EMU_NG_RESET_MS, keeps what
    // arrived as the banner and clears the board's line buffer with a lone LF.
    bool start(const char* path, Failure& failure);
    // The empty line; true when '>' came. Older firmware does not answer.
    bool ping(Failure& failure);
    // :EMUOFF, the data, :ini32, :EMUON: the target restarts on the image.
    // Firmware that does not answer :EMUOFF or :DIR is loaded again after a
    // reset with the older :dml and :SBN.
    bool load(const EpromImage& image, Failure& failure);

    std::string_view banner() const { return {banner_.data(), banner_size_}; }

private:
    StepEnd run_step(const EmuNgStep& step, int tries);
    bool load_once(const EpromImage& image, EmuNgUpload upload, Failure& failure, bool& newer_unanswered);
    void fail(Failure& failure, const EmuNgStep& step, StepEnd end) const;

    DeviceLink& link_;
    std::array<char, 512> path_ {};
    std::array<char, 256> banner_ {};
    std::size_t banner_size_ = 0;
    std::array<char, 256> reply_ {};
    std::size_t received_ = 0;
};
