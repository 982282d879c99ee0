// Following the editor's image on the device, and falling behind safely.
#include "live_link.h"

#include <cstdio>

// Keeps an emulator holding the image being edited, and words the result for the user. start makes
// the connection and the first full load; follow then sends what differs between device_ and
// wanted_. A failed update clears in_step_, and from then on follow goes to catch_up, until a full
// load succeeds. device_ is assigned only after a transfer that succeeded, so it must not be
// relied on while in_step_ is false.
bool LiveLink::start(const char* port, const EmulatorOptions& options, const EpromImage& image, Failure& failure)
{
    port_ = port;
    wanted_ = image;
    auto began = Clock::now();
    if (!emulator_.connect(port, options, failure) || !emulator_.load(image, failure))
        return false;
    last_ms_ = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    device_ = image;
    in_step_ = true;
    return true;
}

void LiveLink::fell_behind(const Failure& failure)
{
    in_step_ = false;
    // Repeated retries that fail with the same message give news once; a different message is news
    // again.
    if (fault_ != failure.message)
        news_ = std::string(emulator_.writes_live() ? "Ostrich" : "EMU-NG") + " behind: " + failure.message;
    fault_ = failure.message;
    retry_at_ = Clock::now() + std::chrono::milliseconds(LIVE_RETRY_MS);
}

// In doubt after a fault: a fresh connection and the whole image.
void LiveLink::catch_up()
{
    if (Clock::now() < retry_at_)
        return;
    Failure failure;
    // Taken before the disconnect, with the device set to the kind in use, so the retry does not
    // depend on what start was asked for.
    EmulatorOptions options = emulator_.options();
    options.device = emulator_.kind();
    emulator_.disconnect();
    auto began = Clock::now();
    // One try of each frame to see whether it answers, so a device still dead holds the keys up little.
    emulator_.ostrich().set_tries(1);
    bool answers = emulator_.connect(port_.c_str(), options, failure);
    // Restored before the result is looked at, so the load and later updates get the full number
    // of tries even after a failed connect.
    emulator_.ostrich().set_tries(OSTRICH_TRIES);
    if (!answers || !emulator_.load(wanted_, failure)) {
        fell_behind(failure);
        return;
    }
    last_ms_ = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    device_ = wanted_;
    in_step_ = true;
    // Forgetting the message lets the same fault be reported anew if it returns.
    fault_.clear();
    news_ = std::string(emulator_.name()) + " answers again: the whole image sent" +
            (emulator_.can_read_back() ? " and verified" : "");
}

void LiveLink::follow(const EpromImage& image)
{
    // Compared with the last image asked for, before wanted_ is overwritten; device_ may be stale
    // here.
    bool changed = image.bytes != wanted_.bytes;
    wanted_ = image;
    // EPROM-EMU-NG resets at every try: only a change is worth one.
    if (!in_step_) {
        if (emulator_.writes_live() || changed)
            catch_up();
        return;
    }
    if (device_.bytes == wanted_.bytes || (!emulator_.writes_live() && !reloads_))
        return;
    auto began = Clock::now();
    Failure failure;
    if (!emulator_.update(device_, wanted_, failure)) {
        fell_behind(failure);
        return;
    }
    last_ms_ = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    device_ = wanted_;
    changed_ = true;
}

std::string LiveLink::take_news()
{
    std::string news;
    news.swap(news_);
    return news;
}

void LiveLink::toggle_reloads()
{
    if (emulator_.writes_live())
        return;
    reloads_ = !reloads_;
}

std::string LiveLink::status() const
{
    char text[96];
    if (!in_step_)
        return std::string(emulator_.writes_live() ? "Ostrich" : "EMU-NG") + " behind, resent when it answers";
    if (!emulator_.writes_live()) {
        // Undoing an edit makes the images equal again, so the device stops being called behind
        // without any reload.
        if (!reloads_)
            return device_.bytes == wanted_.bytes ? "EMU-NG reloads off (R)" : "EMU-NG behind, reloads off (R)";
        std::snprintf(text, sizeof text, "EMU-NG %s, target restarted %.0f ms", changed_ ? "reloaded" : "loaded",
                      last_ms_);
        return text;
    }
    if (!changed_) {
        std::snprintf(text, sizeof text, "Ostrich live, loaded and verified %.1f ms", last_ms_);
        return text;
    }
    std::snprintf(text, sizeof text, "Ostrich live %.1f ms", last_ms_);
    return text;
}
