// An EPROM emulator on a port, whichever device it is: found, loaded, read
// back and written live through one interface for mapemu and the editor.
#pragma once

#include <cstdint>
#include <string_view>

#include "device_link.h"
#include "emu_ng_session.h"
#include "eprom_image.h"
#include "image_placement.h"
#include "ostrich_session.h"

enum class DeviceKind {
    Any, // the Ostrich's version frame first, then EPROM-EMU-NG
    Ostrich,
    EmuNg,
};

struct EmulatorOptions {
    DeviceKind device = DeviceKind::Any;
    unsigned bank = 0;      // the Ostrich's
    bool fill_bank = false; // the image in all 16 slots of the bank
};

// Where a read back image first differs from the one meant.
struct ImageDifference {
    bool differs = false;
    std::uint32_t slot = 0;     // bank offset of the slot
    std::uint16_t address = 0;  // image address
    std::uint8_t device = 0;
    std::uint8_t image = 0;
};

class Emulator {
public:
    Emulator() : ostrich_(link_), emu_ng_(link_) {}

    // Opens port and finds the device; sets the Ostrich's banks.
    bool connect(const char* port, const EmulatorOptions& options, Failure& failure);
    void disconnect() { link_.close(); }

    DeviceKind kind() const { return kind_; }
    const char* name() const;
    const char* port() const { return link_.path(); }
    bool can_read_back() const { return kind_ == DeviceKind::Ostrich; }
    bool writes_live() const { return kind_ == DeviceKind::Ostrich; }
    const OstrichVersion& version() const { return version_; }
    std::string_view banner() const { return emu_ng_.banner(); }
    const EmulatorOptions& options() const { return options_; }
    // The Ostrich's session, for what only it can do.
    OstrichSession& ostrich() { return ostrich_; }

    // Writes the whole image into every slot; on the Ostrich then reads it
    // back, and a difference is a failure. EPROM-EMU-NG restarts the target.
    bool load(const EpromImage& image, Failure& failure);
    // Reads every slot and compares it with image (the Ostrich only).
    bool compare_slots(const EpromImage& image, ImageDifference& difference, Failure& failure);
    // The top slot's 4 KB (the Ostrich only).
    bool read(EpromImage& image, Failure& failure);
    // Brings the device from before to after: the changed bytes in every
    // slot on the Ostrich, a whole load on EPROM-EMU-NG.
    bool update(const EpromImage& before, const EpromImage& after, Failure& failure);

private:
    // answered: set when the Ostrich gave its version, so a later failure is its own.
    bool connect_ostrich(const char* port, Failure& failure, bool* answered = nullptr);
    bool connect_emu_ng(const char* port, Failure& failure);

    DeviceLink link_;
    OstrichSession ostrich_;
    EmuNgSession emu_ng_;
    DeviceKind kind_ = DeviceKind::Any;
    EmulatorOptions options_;
    OstrichVersion version_;
    EpromImage read_back_;
};
