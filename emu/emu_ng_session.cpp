// EPROM-EMU-NG's loading, reply line by reply line.
#include "emu_ng_session.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int reply_timeout_ms(const DeviceLink& link, const EmuNgStep& step)
{
    // The time on the wire comes on top of the board's own time. Dir's data step is 10 bytes of
    // text and 2048 of data, 179 ms on the wire, so it gets 1000 + 358 = 1358 ms.
    return EMU_NG_REPLY_MS + 2 * link.wire_ms(step.text_size + step.data.size());
}

// Printable for a message: controls and 8-bit bytes as '.'.
void printable(std::string_view text, char* out, std::size_t size)
{
    // One place is kept for the terminator. size must be at least 1, or size - 1 wraps round.
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    }
    out[n] = '\0';
}

}

bool EmuNgSession::start(const char* path, Failure& failure)
{
    // load() passes path_ itself back in, and snprintf may not copy a buffer onto itself.
    if (path != path_.data())
        std::snprintf(path_.data(), path_.size(), "%s", path);
    int error = link_.open(path, EMU_NG_BAUD);
    if (error != 0) {
        set_device_failure(failure, error, "Could not open port %s", path);
        return false;
    }
    // The banner varies by firmware and may be missing: wait the whole
    // time, keep what came, and never wait for a particular line.
    banner_size_ = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EMU_NG_RESET_MS);
    std::array<std::uint8_t, 256> chunk;
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        std::size_t got = 0;
        // The judge accepts whatever comes, so receive returns with each piece and the loop asks
        // again for the time left. A timeout is no fault here: it ends the loop at the next check.
        if (link_.receive(chunk, got, static_cast<int>(left), [](std::span<const std::uint8_t>) { return true; }) ==
            ReadEnd::Gone) {
            set_device_failure(failure, ENODEV, "EPROM-EMU-NG on %s is gone (the port ends) after its reset", path);
            return false;
        }
        // Past 256 characters the banner is cut, but the loop goes on reading so that the rest
        // does not stay on the line.
        for (std::size_t i = 0; i < got && banner_size_ < banner_.size(); ++i)
            banner_[banner_size_++] = static_cast<char>(chunk[i]);
    }
    EmuNgStep clear;
    emu_ng_clear_step(clear);
    // A step that expects Nothing ends as Good once it is sent, so Gone is the only failure to
    // look for.
    if (run_step(clear, 1) == StepEnd::Gone) {
        set_device_failure(failure, ENODEV, "EPROM-EMU-NG on %s is gone (the port ends)", path);
        return false;
    }
    // An answer to the LF is not read here. The mark makes the next step wait for quiet and drop
    // it, instead of taking it for its own reply.
    link_.mark_unsettled();
    return true;
}

// Sends the step up to tries times and returns at the first good reply or when the device is gone;
// otherwise the result is that of the last attempt. The reply stays in reply_ and received_ for
// fail() to quote, until the next step that reads one.
StepEnd EmuNgSession::run_step(const EmuNgStep& step, int tries)
{
    StepEnd end = StepEnd::Silent;
    for (int attempt = 0; attempt < tries; ++attempt) {
        // Drops old bytes before each attempt, as a late reply to the attempt before would be
        // judged as the answer to this one.
        if (!link_.settle())
            return StepEnd::Gone;
        auto text = std::span(reinterpret_cast<const std::uint8_t*>(step.text.data()), step.text_size);
        if (!link_.send(text) || (!step.data.empty() && !link_.send(step.data)))
            return StepEnd::Gone;
        if (step.expect == EmuNgExpect::Nothing)
            return StepEnd::Good;
        EmuNgVerdict verdict = EmuNgVerdict::Incomplete;
        auto buffer = std::span(reinterpret_cast<std::uint8_t*>(reply_.data()), reply_.size());
        // The judge sees the whole reply so far each time more arrives, and stops the reading at
        // Good or Unexpected. The verdict is kept outside the lambda because receive reports only
        // that it stopped, not why.
        ReadEnd read = link_.receive(buffer, received_, reply_timeout_ms(link_, step),
                                     [&](std::span<const std::uint8_t> got) {
                                         std::string_view seen(reinterpret_cast<const char*>(got.data()), got.size());
                                         verdict = judge_emu_ng_reply(step.expect, seen);
                                         return verdict != EmuNgVerdict::Incomplete;
                                     });
        if (read == ReadEnd::Gone)
            return StepEnd::Gone;
        // Tests the verdict, not read: Done also comes back for an unexpected reply or a full
        // buffer.
        if (verdict == EmuNgVerdict::Good)
            return StepEnd::Good;
        link_.mark_unsettled();
        // A reply that began and then stopped counts as Wrong. Only a line with no bytes at all is
        // Silent, which is what load() needs to tell older firmware.
        end = received_ == 0 ? StepEnd::Silent : StepEnd::Wrong;
    }
    return end;
}

void EmuNgSession::fail(Failure& failure, const EmuNgStep& step, StepEnd end) const
{
    const char* port = path_.data();
    if (end == StepEnd::Gone) {
        set_device_failure(failure, ENODEV, "EPROM-EMU-NG on %s is gone (the port ends) during %s", port,
                           step.what.data());
        return;
    }
    if (end == StepEnd::Silent) {
        set_device_failure(failure, EIO, "EPROM-EMU-NG on %s did not answer %s", port, step.what.data());
        return;
    }
    char line[64];
    // Quotes the reply of the last run_step, so call this before another step runs. If only empty
    // lines came, the quotes in the message are empty.
    printable(first_reply_line({reply_.data(), received_}), line, sizeof line);
    set_device_failure(failure, EIO, "EPROM-EMU-NG on %s answered %s with \"%s\"", port, step.what.data(), line);
}

bool EmuNgSession::ping(Failure& failure)
{
    EmuNgStep step;
    emu_ng_ping_step(step);
    StepEnd end = run_step(step, 1);
    // Silence or a wrong answer leaves failure untouched; Emulator::connect relies on this to put
    // in its own message.
    if (end == StepEnd::Gone)
        fail(failure, step, end);
    return end == StepEnd::Good;
}

bool EmuNgSession::load_once(const EpromImage& image, EmuNgUpload upload, Failure& failure,
                             bool& newer_unanswered)
{
    EmuNgStep step;
    for (std::size_t index = 0; emu_ng_load_step(image, upload, index, step); ++index) {
        // A command alone may be sent again; data may not, as the board may
        // have taken part of it as the next command.
        bool repeatable = step.data.empty() && step.expect != EmuNgExpect::Prompt && step.expect != EmuNgExpect::In;
        // :EMUOFF, :dml, :ini32 and :EMUON get three tries; :DIR, :SBN and the data steps get one,
        // and a failure there goes back to load() for a reset.
        StepEnd end = run_step(step, repeatable ? EMU_NG_TRIES : 1);
        // More lines may follow :dml's first: the next command waits for quiet.
        if (end == StepEnd::Good && step.expect == EmuNgExpect::StatusLine)
            link_.mark_unsettled();
        if (end == StepEnd::Good)
            continue;
        // True for :EMUOFF and for :DIR itself, not for :DIR's data: firmware that answered :DIR
        // is known to be the newer one, so silence after its data must not switch to :SBN.
        bool newer_command = step.expect == EmuNgExpect::BusReleased ||
                             (step.expect == EmuNgExpect::Prompt && step.data.empty());
        newer_unanswered = end == StepEnd::Silent && newer_command;
        fail(failure, step, end);
        return false;
    }
    return true;
}

bool EmuNgSession::load(const EpromImage& image, Failure& failure)
{
    EmuNgUpload upload = EmuNgUpload::Dir;
    for (int attempt = 0; attempt < EMU_NG_LOADS; ++attempt) {
        // Begun again from a reset: closing and opening the port resets the
        // board, once the line has been down for a moment.
        if (attempt > 0) {
            // The old port must be closed here, before the pause: open() would close it too, but
            // with no time for the line to stay down.
            link_.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(EMU_NG_LINE_DOWN_MS));
            if (!start(path_.data(), failure))
                return false;
        }
        bool newer_unanswered = false;
        if (load_once(image, upload, failure, newer_unanswered))
            return true;
        // With the device gone, a reset and second attempt are of no use.
        if (failure.code == ENODEV)
            return false;
        // Older firmware says nothing to :EMUOFF or :DIR; it takes :dml and :SBN.
        if (newer_unanswered)
            upload = EmuNgUpload::Sbn;
    }
    return false;
}
