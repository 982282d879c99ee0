// EPROM-EMU-NG's text commands for loading a 4 KB image, and how each reply
// is judged. Pure functions of text; the session layer does the sending.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "eprom_image.h"

constexpr unsigned EMU_NG_BAUD = 115200;
// Opening the port resets the board; its banner comes within this time.
constexpr int EMU_NG_RESET_MS = 2000;
constexpr std::size_t DIR_CHUNK_BYTES = 2048;
constexpr std::size_t SBN_CHUNK_BYTES = 512; // the older command's buffer: never more
constexpr std::size_t MAX_STEP_TEXT = 32;

// The two generations of firmware: newer takes :EMUOFF and :DIR, older
// :dml and :SBN.
enum class EmuNgUpload {
    Dir,
    Sbn,
};

enum class EmuNgExpect {
    Nothing,     // a lone LF: clears what a probe left in the board's line buffer
    BusReleased, // :EMUOFF, two "->" lines
    StatusLine,  // :dml, a "->" line (what follows it is drained)
    BusSet2732,  // :ini32
    Running,     // :EMUON
    Prompt,      // ">": :DIR and its data, an empty line (the ping)
    In,          // "->in": :SBN
    Ack,         // "ACK": :SBN's data
};

// One thing to send: text, then data bytes, and the reply that must come.
struct EmuNgStep {
    std::array<char, MAX_STEP_TEXT> text;
    std::size_t text_size = 0;
    std::span<const std::uint8_t> data;
    EmuNgExpect expect = EmuNgExpect::Nothing;
    std::array<char, 48> what; // names the step in messages

    std::string_view text_view() const { return {text.data(), text_size}; }
};

// Step index of loading image: :EMUOFF (:dml), the data at 0x0000-0x0FFF
// in chunks, :ini32, :EMUON. False past the last step. The step's data points into image.
bool emu_ng_load_step(const EpromImage& image, EmuNgUpload upload, std::size_t index, EmuNgStep& step);

// An empty line, which newer firmware answers with ">".
void emu_ng_ping_step(EmuNgStep& step);
// A lone LF before the first command (see EmuNgExpect::Nothing).
void emu_ng_clear_step(EmuNgStep& step);

enum class EmuNgVerdict {
    Good,
    Incomplete,
    Unexpected,
};

// Judges the text received since the step was sent. Empty lines (the line
// end after a bare prompt) are passed over; what follows a good reply is left
// for the next step's draining.
EmuNgVerdict judge_emu_ng_reply(EmuNgExpect expect, std::string_view received);

// The first non-empty line received (without CR LF), for messages.
std::string_view first_reply_line(std::string_view received);
