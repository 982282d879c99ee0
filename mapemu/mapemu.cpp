// mapemu: puts a 4 KB image into an EPROM emulator, checks it there and
// reads it back, on the Ostrich 2.0 or EPROM-EMU-NG.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "emulator.h"
#include "emulator_options.h"
#include "failure.h"
#include "fatal_error.h"
#include "hex_format.h"
#include "intel_hex.h"
#include "program_about.h"
#include "program_start.h"
#include "text_input.h"

namespace {

constexpr const char* USAGE_MESSAGE =
    "Format is MAPEMU [--device ostrich|emu-ng] [--bank N] [--fill-bank] Port info|load HexFile|verify HexFile|read";

constexpr ProgramAbout ABOUT = {
    "mapemu",
    "mapemu [options] PORT info\n"
    "       mapemu [options] PORT load IMAGE.hex\n"
    "       mapemu [options] PORT verify IMAGE.hex\n"
    "       mapemu [options] PORT read\n",
    "Puts a 4 KB image into an EPROM emulator (Ostrich 2.0 or EPROM-EMU-NG) on a serial\n"
    "port, checks it there, or prints it as Intel HEX. verify: status 0 the same, 1 it\n"
    "differs, 2 or more a failure.\n",
    "  --device ostrich|emu-ng  the device (default: the Ostrich's version frame, then EPROM-EMU-NG)\n"
    "  --bank N                 the Ostrich's bank, 0 to 7 (default 0)\n"
    "  --fill-bank              the image in all 16 4 KB slots of the bank, not only at 0xF000\n",
    ""};

enum class Command {
    Info,
    Load,
    Verify,
    Read,
};

// port and image_path point into argv. image_path stays null for info and read, and main takes
// that as the sign that there is no file to read.
struct Arguments {
    EmulatorOptions options;
    const char* port = nullptr;
    Command command = Command::Info;
    const char* image_path = nullptr;
};

TextInput hex_input;
// The image from the hex file, which load sends and verify compares with.
EpromImage image;
// What read fetches from the device, kept apart from the file's image.
EpromImage device_image;
// Connected by main before a command runs; the command functions rely on that.
Emulator emulator;

[[noreturn]] void usage()
{
    fatal_error(SuiteFailure::InvalidArgument, USAGE_MESSAGE);
}

// A failure whose status the command line promises, with the suite's line form.
[[noreturn]] void fail_with_status(int status, const char* message, const char* reason)
{
    // What was printed comes before the reason it ends.
    std::fflush(stdout);
    fatal_report(status, message, reason, "");
}

// Does not return, so callers go on as after a success. ENOTTY is the system's answer when a
// terminal request reaches something else, such as a plain file named as the port; that is a wrong
// argument rather than a device fault.
[[noreturn]] void device_failure(const Failure& failure)
{
    if (failure.code == ENOTTY)
        fail_with_status(static_cast<int>(SuiteFailure::InvalidArgument), failure.message.c_str(),
                         "it is no serial port");
    // Statuses 0 and 1 tell verify's result.
    end_run(off_result_statuses(failure));
}

// The values go straight to printf, so each must match its conversion, and a std::string has to be
// passed as c_str(). Lines end in CR LF.
void print_line(const char* format, auto... values)
{
    std::printf(format, values...);
    std::fputs("\r\n", stdout);
}

// The string_view on the left makes this compare the text, not the pointers.
bool option_is(const char* argument, std::string_view name)
{
    return name == argument;
}

DeviceKind parse_device(const char* name)
{
    std::optional<DeviceKind> device = device_named(name);
    if (!device)
        fatal_error(SuiteFailure::InvalidArgument, "Device must be ostrich or emu-ng");
    return *device;
}

unsigned parse_bank(const char* text)
{
    std::optional<unsigned> bank = bank_named(text);
    if (!bank)
        fatal_error(SuiteFailure::InvalidArgument, "Bank must be 0 to 7");
    return *bank;
}

// Options stand before the port: the loop stops at the first argument without "--", and an option
// after that counts as a command or operand. With "mapemu --bank 2 PORT load A.hex" argc is 6, i
// stops at 3, and operands is 6 - 3 - 2 = 1.
Arguments parse_arguments(int argc, char** argv)
{
    Arguments arguments;
    int i = 1;
    // The second character is read only after a '-', so an empty argument ends the loop without a
    // read past its end.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const char* option = argv[i];
        // Tested before the check for a following argument, because it alone takes no value.
        if (option_is(option, "--fill-bank")) {
            arguments.options.fill_bank = true;
            continue;
        }
        if (i + 1 >= argc)
            usage();
        if (option_is(option, "--device"))
            arguments.options.device = parse_device(argv[++i]);
        else if (option_is(option, "--bank"))
            arguments.options.bank = parse_bank(argv[++i]);
        else
            usage();
    }
    // Both the port and the command word are required.
    if (argc - i < 2)
        usage();
    arguments.port = argv[i];
    std::string_view command = argv[i + 1];
    // The count must match the command exactly, so "info" with a file or "load" without one gets
    // the usage message.
    int operands = argc - i - 2;
    if (command == "info" && operands == 0)
        arguments.command = Command::Info;
    else if (command == "read" && operands == 0)
        arguments.command = Command::Read;
    else if (command == "load" && operands == 1)
        arguments.command = Command::Load;
    else if (command == "verify" && operands == 1)
        arguments.command = Command::Verify;
    else
        usage();
    if (operands == 1)
        arguments.image_path = argv[i + 2];
    return arguments;
}

// Any failure ends the run here. main calls this before it connects, so a bad file leaves the
// device untouched.
void read_image(const char* path)
{
    if (!open_text_input(hex_input, path))
        fatal_error(SuiteFailure::NoSuchFile, "Could not open input hex file");
    end_run_if(try_load_intel_hex(hex_input, image));
    close_text_input(hex_input);
}

// Reached from main in two ways: before connecting, when the device was named, and after it, when
// connecting found out which device it is.
[[noreturn]] void cannot_read_back(const char* port)
{
    char message[320];
    // snprintf cuts a port name too long for the buffer.
    std::snprintf(message, sizeof message, "EPROM-EMU-NG on %s cannot read its memory back", port);
    // Status 2, because 1 would tell a caller of verify that the image differs.
    fail_with_status(2, message, "verify and read need an Ostrich");
}

// The banner's lines as they came, controls and 8-bit bytes shown as '.'.
void print_banner(std::string_view banner)
{
    while (!banner.empty()) {
        std::size_t end = banner.find('\n');
        std::string_view line = banner.substr(0, end);
        // Without a newline the whole rest was the last line, so the banner is emptied to end the
        // loop.
        banner = end == std::string_view::npos ? std::string_view() : banner.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        char shown[128];
        // One place is kept for the closing null, so a line shows at most 127 characters.
        std::size_t n = line.size() < sizeof shown - 1 ? line.size() : sizeof shown - 1;
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            shown[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
        }
        shown[n] = '\0';
        print_line("Banner: %s", shown);
    }
}

void show_info(const Arguments& arguments)
{
    // Returns before the bank and version requests below, which are for the Ostrich.
    if (emulator.kind() == DeviceKind::EmuNg) {
        print_line("EPROM-EMU-NG on %s (115200 baud): no read-back, loads restart the target", emulator.port());
        print_banner(emulator.banner());
        return;
    }
    Failure failure;
    unsigned read_write = 0;
    unsigned emulation = 0;
    // The second bank is asked for only when the first was read, so failure tells of the first
    // request that went wrong.
    if (!emulator.ostrich().read_bank(BankKind::ReadWrite, read_write, failure) ||
        !emulator.ostrich().read_bank(BankKind::Emulation, emulation, failure))
        device_failure(failure);
    const OstrichVersion& version = emulator.version();
    // The strings hex_text returns live until the end of this full statement, long enough for
    // print_line to use their c_str().
    print_line("Ostrich on %s (921600 baud): hardware 0x%s%s, firmware 0x%s", emulator.port(),
               hex_text(version.hardware).c_str(), version.hardware == OSTRICH_HARDWARE_2_0 ? " (2.0)" : "",
               hex_text(version.firmware).c_str());
    // The banks come from the device, but the image's place comes from the options of this run.
    print_line("Read/write bank %u, emulation bank %u; the image at %s", read_write, emulation,
               arguments.options.fill_bank ? "every 4 KB slot of the bank" : "0xF000-0xFFFF");
}

// Nothing is compared here: the words "read back the same" rest on emulator.load having succeeded.
void load(const Arguments& arguments)
{
    Failure failure;
    if (!emulator.load(image, failure))
        device_failure(failure);
    if (emulator.kind() == DeviceKind::EmuNg) {
        print_line("Loaded %s into EPROM-EMU-NG on %s at 0x0000-0x0FFF (2732); the target restarted; no read-back",
                   arguments.image_path, emulator.port());
        return;
    }
    print_line("Loaded %s into the Ostrich on %s, bank %u, %s; read back the same", arguments.image_path,
               emulator.port(), arguments.options.bank,
               arguments.options.fill_bank ? "all 16 slots" : "0xF000-0xFFFF");
}

// Returns the program's exit status: 0 the same, 1 different. A failure leaves through
// device_failure and so never looks like either.
int verify(const Arguments& arguments)
{
    Failure failure;
    ImageDifference difference;
    // The return value says whether the comparison could be made; its outcome is in difference.
    if (!emulator.compare_slots(image, difference, failure))
        device_failure(failure);
    if (!difference.differs) {
        print_line("The Ostrich on %s holds %s (bank %u)", emulator.port(), arguments.image_path,
                   arguments.options.bank);
        return 0;
    }
    // address counts from the image's start, and adding slot gives the place in the bank: 0x0123
    // in the slot at 0xF000 is shown as 0xF123. Only this one difference is printed.
    print_line("The Ostrich on %s differs from %s at %s (bank %u, %s): 0x%s, the image 0x%s", emulator.port(),
               arguments.image_path, hex_address_text(difference.address).c_str(), arguments.options.bank,
               hex_address_text(static_cast<unsigned>(difference.slot + difference.address)).c_str(),
               hex_text(difference.device).c_str(), hex_text(difference.image).c_str());
    return 1;
}

void read_device()
{
    Failure failure;
    // The whole image is fetched before the first line is printed, so a device failure leaves no
    // partial hex file on the output.
    if (!emulator.read(device_image, failure))
        device_failure(failure);
    // Output is buffered, so a full disk may show only at the flush; without it the error would
    // pass unnoticed here.
    if (!write_intel_hex(device_image, stdout) || std::fflush(stdout) != 0)
        fatal_host_error(errno, "Could not write output hex file");
}

}

int main(int argc, char** argv)
{
    start_program(argc, argv);
    answer_help_or_version(argc, argv, ABOUT);
    Arguments arguments = parse_arguments(argc, argv);
    bool reads_back = arguments.command == Command::Verify || arguments.command == Command::Read;
    // Opening EPROM-EMU-NG's port resets it: refuse first what it cannot do.
    if (reads_back && arguments.options.device == DeviceKind::EmuNg)
        cannot_read_back(arguments.port);
    // Read before the port is opened, since connecting alone can reset a target.
    if (arguments.image_path)
        read_image(arguments.image_path);

    Failure failure;
    if (!emulator.connect(arguments.port, arguments.options, failure))
        device_failure(failure);
    // The check before connecting sees only a device named with --device; this one catches a
    // device that connecting identified.
    if (reads_back && !emulator.can_read_back())
        cannot_read_back(arguments.port);

    // Only verify changes it; the other commands either succeed or end the run themselves.
    int status = 0;
    switch (arguments.command) {
    case Command::Info:
        show_info(arguments);
        break;
    case Command::Load:
        load(arguments);
        break;
    case Command::Verify:
        status = verify(arguments);
        break;
    case Command::Read:
        read_device();
        break;
    }
    emulator.disconnect();
    // A message that could not be written ends the run as a failure, even when verify already had
    // a result, so statuses 0 and 1 are not given for lost output.
    if (std::fflush(stdout) != 0)
        fatal_host_error(errno, "Could not write output");
    return status;
}
