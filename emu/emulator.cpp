// Finding the device on a port and the operations common to both.
#include "emulator.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "hex_format.h"

const char* Emulator::name() const
{
    // Any is the kind until a connect has opened a port, and gives the general word.
    switch (kind_) {
    case DeviceKind::Ostrich:
        return "Ostrich";
    case DeviceKind::EmuNg:
        return "EPROM-EMU-NG";
    case DeviceKind::Any:
        break;
    }
    return "emulator";
}

bool Emulator::connect_ostrich(const char* port, Failure& failure, bool* answered)
{
    int error = link_.open(port, OSTRICH_BAUD);
    if (error != 0) {
        set_device_failure(failure, error, "Could not open port %s", port);
        return false;
    }
    // Set once the port is open, before the device has answered, so kind_ alone does not prove
    // that an Ostrich is there.
    kind_ = DeviceKind::Ostrich;
    if (!ostrich_.identify(version_, failure))
        return false;
    // Set between the two steps, so that connect() can tell a failed bank setting from a device
    // that never gave its version.
    if (answered)
        *answered = true;
    // Never assume the banks: a device plugged in again has its persistent one.
    return ostrich_.use_bank(options_.bank, failure);
}

bool Emulator::connect_emu_ng(const char* port, Failure& failure)
{
    kind_ = DeviceKind::EmuNg;
    return emu_ng_.start(port, failure);
}

bool Emulator::connect(const char* port, const EmulatorOptions& options, Failure& failure)
{
    // Stored before connecting, because connect_ostrich takes the bank from options_.
    options_ = options;
    failure = {};
    if (options.device == DeviceKind::Ostrich)
        return connect_ostrich(port, failure);
    if (options.device == DeviceKind::EmuNg)
        return connect_emu_ng(port, failure);

    // The first probe fails into its own object: with EPROM-EMU-NG on the port that failure is
    // expected, and it must not show in the caller's.
    Failure ostrich_failure;
    bool ostrich_answered = false;
    if (connect_ostrich(port, ostrich_failure, &ostrich_answered))
        return true;
    // Only silence or nonsense at 921600 baud sends us on to the other device:
    // an Ostrich that gave its version and then failed is reported as such.
    if (ostrich_answered || ostrich_failure.code != EIO) {
        failure = ostrich_failure;
        return false;
    }
    // The port closed and opened again resets EPROM-EMU-NG, once the line has been down a moment.
    link_.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(EMU_NG_LINE_DOWN_MS));
    if (!connect_emu_ng(port, failure))
        return false;
    // start() succeeds on a port where nothing speaks, so only an answered ping shows that the
    // device is there. Older firmware stays silent and must be named in the options, which skips
    // the ping.
    if (emu_ng_.ping(failure))
        return true;
    // ping() fills failure only when the device is gone; that message is kept, and the other cases
    // get this one.
    if (!failure.failed())
        set_device_failure(failure, EIO,
                           "No emulator answered on %s: no Ostrich version reply at %u baud, no EPROM-EMU-NG ping "
                           "reply at %u baud (name the device with --device)",
                           port, OSTRICH_BAUD, EMU_NG_BAUD);
    link_.close();
    return false;
}

bool Emulator::load(const EpromImage& image, Failure& failure)
{
    // No comparison follows on this device: the replies to its steps are the only check.
    if (kind_ == DeviceKind::EmuNg)
        return emu_ng_.load(image, failure);
    ImageSlots slots = image_slots(options_.fill_bank);
    for (std::uint32_t offset : slots.view()) {
        if (!ostrich_.write_slot(bank_address(options_.bank, offset), image, failure))
            return false;
    }
    ImageDifference difference;
    // False means that a read failed. A slot that differs returns true with difference.differs
    // set, so both must be tested.
    if (!compare_slots(image, difference, failure))
        return false;
    if (difference.differs) {
        set_device_failure(failure, EIO,
                           "Ostrich on %s holds 0x%s at %s (bank %u, %s) after the load, not 0x%s", port(),
                           hex_text(difference.device).c_str(), hex_address_text(difference.address).c_str(),
                           options_.bank,
                           hex_address_text(static_cast<unsigned>(difference.slot + difference.address)).c_str(),
                           hex_text(difference.image).c_str());
        return false;
    }
    return true;
}

bool Emulator::compare_slots(const EpromImage& image, ImageDifference& difference, Failure& failure)
{
    difference = {};
    ImageSlots slots = image_slots(options_.fill_bank);
    for (std::uint32_t offset : slots.view()) {
        if (!ostrich_.read_slot(bank_address(options_.bank, offset), read_back_, failure))
            return false;
        // first_difference gives EPROM_BYTES when the two are equal, so that value must not be
        // used as an index.
        std::size_t at = first_difference(read_back_.bytes, image.bytes);
        if (at == EPROM_BYTES)
            continue;
        // Stops at the first slot that differs; later slots are not read.
        difference = {true, offset, static_cast<std::uint16_t>(at), read_back_.bytes[at], image.bytes[at]};
        return true;
    }
    return true;
}

bool Emulator::read(EpromImage& image, Failure& failure)
{
    return ostrich_.read_slot(bank_address(options_.bank, TOP_SLOT_OFFSET), image, failure);
}

// before must be what the device now holds: on the Ostrich only bytes that differ between the two
// images are written, so a wrong before leaves stale bytes behind. Nothing is read back here; call
// compare_slots to check.
bool Emulator::update(const EpromImage& before, const EpromImage& after, Failure& failure)
{
    // before plays no part here: even equal images cause a whole load and restart the target.
    if (kind_ == DeviceKind::EmuNg)
        return emu_ng_.load(after, failure);
    ChangeRanges changes = change_ranges(before, after);
    // Equal images send nothing to the Ostrich.
    if (changes.count == 0)
        return true;
    return ostrich_.write_ranges(image_slots(options_.fill_bank), after, changes, failure);
}
