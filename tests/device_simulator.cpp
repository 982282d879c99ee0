// A simulated EPROM emulator on a pseudo-terminal, for the tests: the Ostrich
// 2.0 or EPROM-EMU-NG, with their memory, their replies and the faults a
// real link shows. Written as the device, apart from the host's code, so the
// two readings of the protocol check each other.
//
// Usage: device_simulator ostrich|emu-ng [--latency-us N] [--dump FILE]
//        [--log FILE] [--silent-refusals] [--old-firmware] [--persistent-bank N]
//        [--fault KIND[:N]]...
// Prints the terminal's path on a line of standard output, then serves it
// until SIGTERM or SIGINT. Faults hit the Nth frame (an Ostrich frame, an
// EPROM-EMU-NG line or data block), counted from 1:
//   lost-ack:N   the frame is carried out, its reply never sent
//   bad-sum:N    the frame arrives with a bad checksum: '?' (silence with --silent-refusals)
//   short:N      half of the reply is sent
//   late:N       the reply comes 0.7 s late, after the host's timeout
//   reset:N      the device resets and the frame is lost (EPROM-EMU-NG prints its banner)
//   gone:N       the device is unplugged: the terminal ends
//   mute:N       from the frame on, nothing is answered
//   mute         nothing is ever answered
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t MEMORY_BYTES = 512 * 1024;
constexpr std::size_t BANK_BYTES = 64 * 1024;

enum class Fault { None, LostAck, BadSum, Short, Late, Reset, Gone, Mute };

// A fault and the frame it hits, counted from 1; for Mute it is the first of all the frames it
// hits.
struct PlannedFault {
    Fault fault;
    long frame;
};

struct Settings {
    bool ostrich = true;
    long latency_us = 0;
    std::string dump_path;
    std::string log_path;
    bool silent_refusals = false;
    bool old_firmware = false; // EPROM-EMU-NG that knows :dml and :SBN only
    // Set by a plain mute without a number: input is then thrown away unread. The numbered form
    // goes into faults instead.
    bool mute = false;
    // The bank both bank registers hold at the start and return to at a reset; parse keeps it
    // within 0 to 7.
    unsigned persistent_bank = 0;
    std::vector<PlannedFault> faults;
};

// Shared between the signal handler and the main loop, which looks at it on every round.
std::atomic<bool> stopping {false};

void on_signal(int)
{
    stopping = true;
}

// Holds the state of the simulated board. The main loop calls opened when a host connects,
// received with whatever bytes arrived, and send_due_banner on every round. Received bytes gather
// in input_ until a whole frame or line is there; then a fault is looked up, the frame is carried
// out and a reply written.
class Device {
public:
    Device(const Settings& settings, int master) : settings_(settings), master_(master), memory_(MEMORY_BYTES)
    {
        // Memory that was never written shows as a pattern, not as zeros.
        for (std::size_t a = 0; a < MEMORY_BYTES; ++a)
            memory_[a] = static_cast<std::uint8_t>((a * 7 + 3) ^ (a >> 8));
        rw_bank_ = emulation_bank_ = settings.persistent_bank;
        if (!settings.log_path.empty())
            log_ = std::fopen(settings.log_path.c_str(), "w");
    }

    ~Device()
    {
        // The last dump, so the file exists after the run even if no frame ever wrote.
        dump();
        if (log_)
            std::fclose(log_);
    }

    bool gone() const { return gone_; }

    // The host opened the terminal: EPROM-EMU-NG's board resets.
    void opened()
    {
        if (!settings_.ostrich)
            reset();
        // No frame is being handled here, so the mark that reset sets is taken back at once;
        // otherwise the first bytes from the host would be dropped as lost in a reset.
        was_reset_ = false;
        input_.clear();
    }

    void received(const std::uint8_t* data, std::size_t size)
    {
        if (settings_.mute)
            return;
        input_.insert(input_.end(), data, data + size);
        // One read may bring several frames or only part of one. Each round handles the frame at
        // the front; 0 means that more bytes are needed, and what is there stays for the next
        // call.
        for (;;) {
            std::size_t used = settings_.ostrich ? ostrich_frame() : emu_ng_frame();
            // A reset loses whatever was still waiting.
            if (was_reset_) {
                was_reset_ = false;
                input_.clear();
            }
            // The check for empty input also covers a reset, which has cleared the buffer: erasing
            // the used bytes then would run past its end.
            if (used == 0 || gone_ || input_.empty())
                break;
            input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(used));
        }
    }

    void send_due_banner()
    {
        if (banner_due_ && std::chrono::steady_clock::now() >= banner_time_) {
            banner_due_ = false;
            write_all("\r\nEPROM EMU NG booting\r\n-> Ready, waiting for commands\r\n");
        }
    }

private:
    // The fault planned for the frame now counted, if any.
    Fault next_frame()
    {
        // Counts as it looks up, so it must be called exactly once for each frame. If several
        // faults match, the first on the command line wins.
        ++frames_;
        for (const PlannedFault& planned : settings_.faults) {
            // With mute:3 frames 1 and 2 behave normally, and from frame 3 on the frame is still
            // carried out but handled like a lost reply.
            if (planned.fault == Fault::Mute && planned.frame <= frames_)
                return Fault::LostAck;
            if (planned.frame == frames_)
                return planned.fault;
        }
        return Fault::None;
    }

    void log(const char* format, auto... values)
    {
        if (!log_)
            return;
        std::fprintf(log_, format, values...);
        std::fputc('\n', log_);
        // Flushed line by line, since a test reads the log while the simulator still runs.
        std::fflush(log_);
    }

    void write_all(const std::string& text) { write_all(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); }

    void write_all(const std::uint8_t* data, std::size_t size)
    {
        // The terminal may take only part of the data at once, so the rest is sent again from
        // where it stopped. An interrupted write is repeated; any other error drops what is left.
        while (size > 0) {
            long n = static_cast<long>(write(master_, data, size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    void reply(Fault fault, std::vector<std::uint8_t> bytes)
    {
        if (fault == Fault::LostAck)
            return;
        if (fault == Fault::Short)
            bytes.resize(bytes.size() / 2);
        if (fault == Fault::Late)
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        if (settings_.latency_us > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(settings_.latency_us));
        write_all(bytes.data(), bytes.size());
    }

    void reply(Fault fault, const std::string& text) { reply(fault, std::vector<std::uint8_t>(text.begin(), text.end())); }

    // Memory as a file for the tests, replaced whole so a reader never sees half of it.
    void dump()
    {
        if (settings_.dump_path.empty())
            return;
        std::string temporary = settings_.dump_path + ".new";
        std::FILE* out = std::fopen(temporary.c_str(), "wb");
        if (!out)
            return;
        std::fwrite(memory_.data(), 1, memory_.size(), out);
        std::fclose(out);
        std::rename(temporary.c_str(), settings_.dump_path.c_str());
    }

    // Handles a fault that ends the frame before it is carried out.
    bool frame_lost(Fault fault)
    {
        // The caller only has to skip its reply on true. The main loop ends on gone_, and received
        // drops the remaining input after a reset.
        if (fault == Fault::Gone) {
            log("gone");
            gone_ = true;
            return true;
        }
        if (fault == Fault::Reset) {
            log("reset");
            reset();
            return true;
        }
        return false;
    }

    void reset()
    {
        // Tells received, which called into the frame handler, to discard its buffer. Memory
        // contents survive a reset.
        was_reset_ = true;
        rw_bank_ = emulation_bank_ = settings_.persistent_bank;
        mode_ = Mode::Command;
        numbers_.clear();
        line_.clear();
        // Only the EPROM-EMU-NG announces itself, 300 ms from now. The banner is sent from the
        // main loop, so the device goes on taking input until then.
        banner_due_ = !settings_.ostrich;
        banner_time_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    }

    // ---- Ostrich 2.0 ----

    static std::uint8_t sum(const std::uint8_t* data, std::size_t size)
    {
        unsigned total = 0;
        for (std::size_t i = 0; i < size; ++i)
            total += data[i];
        // The sum is kept modulo 256: 0xFF and 0x02 give 0x01.
        return static_cast<std::uint8_t>(total);
    }

    // The bytes of the frame at the start of the input, 0 while it is incomplete.
    std::size_t ostrich_frame_size() const
    {
        const std::vector<std::uint8_t>& in = input_;
        // The second byte is needed to size some frames, so even a stray byte waits until another
        // one follows.
        if (in.size() < 2)
            return 0;
        switch (in[0]) {
        case 'V':
            return 2;
        case 'B':
            return in.size() < 4 ? 0 : 4;
        case 'W':
            // Four bytes of header, the data and the checksum. A count of 0 stands for 256 bytes,
            // so that frame is 261 bytes long and one with 16 bytes of data is 21.
            return in.size() < 2 ? 0 : 4 + (in[1] == 0 ? 256u : in[1]) + 1;
        case 'R':
            return 5;
        case 'N':
            return 3;
        case 'Z':
            // A bulk read carries no data and has a fixed size. Any other second letter is sized
            // as a bulk write: 2 blocks make 5 + 512 + 1 = 518 bytes.
            if (in[1] == 'R')
                return 6;
            return in.size() < 3 ? 0 : 5 + static_cast<std::size_t>(in[2]) * 256 + 1;
        }
        return 1;
    }

    std::size_t ostrich_frame()
    {
        if (input_.empty())
            return 0;
        std::size_t size = ostrich_frame_size();
        if (size == 0 || input_.size() < size)
            return 0;
        const std::uint8_t* f = input_.data();
        bool known = f[0] == 'V' || f[0] == 'B' || f[0] == 'W' || f[0] == 'R' || f[0] == 'N' || f[0] == 'Z';
        // Skipped bytes come before next_frame, so noise on the line does not shift the numbering
        // of the planned faults.
        if (!known || (f[0] == 'V' && f[1] != 'V'))
            return 1; // not a frame: skipped a byte at a time
        Fault fault = next_frame();
        if (frame_lost(fault))
            return size;
        // The version request is the only frame without a checksum; in the others the last byte is
        // the sum of all bytes before it.
        bool checked = f[0] != 'V';
        // A planned bad sum takes the same way as a real mismatch, so the frame is refused and not
        // carried out even though it arrived intact.
        if (fault == Fault::BadSum || (checked && sum(f, size - 1) != f[size - 1])) {
            log("refused %c", f[0]);
            if (!settings_.silent_refusals)
                reply(Fault::None, std::vector<std::uint8_t> {'?'});
            return size;
        }
        carry_out(fault, f, size);
        return size;
    }

    std::size_t bank_base(unsigned bank) const { return static_cast<std::size_t>(bank) * BANK_BYTES; }

    void carry_out(Fault fault, const std::uint8_t* f, std::size_t size)
    {
        const std::vector<std::uint8_t> ack {'O'};
        switch (f[0]) {
        case 'V':
            log("version");
            reply(fault, std::vector<std::uint8_t> {0x14, 0x05, 'O'});
            return;
        case 'N':
            reply(fault, std::vector<std::uint8_t>(10, 0xA1));
            return;
        case 'B':
            bank_frame(fault, f);
            return;
        case 'W': {
            // The size less the four header bytes and the checksum, which has already turned a
            // count of 0 into 256.
            std::size_t count = size - 5;
            std::size_t address = static_cast<std::size_t>(f[2]) << 8 | f[3];
            // A write may end exactly at the end of the bank but not cross it: 256 bytes at 0xFF00
            // are taken, at 0xFF01 they are refused.
            if (address + count > BANK_BYTES) {
                reply(fault, std::vector<std::uint8_t> {'?'});
                return;
            }
            std::memcpy(&memory_[bank_base(rw_bank_) + address], f + 4, count);
            log("write %u 0x%04zX %zu", rw_bank_, address, count);
            // The dump comes before the reply, so a host that has seen the acknowledgement finds
            // the write in the file.
            dump();
            reply(fault, ack);
            return;
        }
        case 'R': {
            std::size_t count = f[1] == 0 ? 256 : f[1];
            std::size_t address = static_cast<std::size_t>(f[2]) << 8 | f[3];
            std::size_t start = bank_base(rw_bank_) + address;
            std::vector<std::uint8_t> data(memory_.begin() + static_cast<std::ptrdiff_t>(start),
                                           memory_.begin() + static_cast<std::ptrdiff_t>(start + count));
            // The reply ends with the sum of the data alone, taken before the sum itself is added.
            data.push_back(sum(data.data(), data.size()));
            reply(fault, data);
            return;
        }
        case 'Z':
            bulk_frame(fault, f);
            return;
        }
    }

    void bank_frame(Fault fault, const std::uint8_t* f)
    {
        // The letter R in the place of the bank number asks for the current bank. It cannot be
        // mistaken for a bank, as those are 0 to 7. The answer is the bank byte alone, without an
        // acknowledgement.
        bool get = f[2] == 'R' && (f[1] == 'R' || f[1] == 'E');
        if (get) {
            reply(fault, std::vector<std::uint8_t> {static_cast<std::uint8_t>(f[1] == 'R' ? rw_bank_ : emulation_bank_)});
            return;
        }
        // The letter S passes this check and is logged and acknowledged, but it moves neither of
        // the two banks.
        if (f[2] >= 8 || (f[1] != 'R' && f[1] != 'E' && f[1] != 'S')) {
            reply(fault, std::vector<std::uint8_t> {'?'});
            return;
        }
        if (f[1] == 'R')
            rw_bank_ = f[2];
        else if (f[1] == 'E')
            emulation_bank_ = f[2];
        log("bank %c %u", f[1], f[2]);
        reply(fault, std::vector<std::uint8_t> {'O'});
    }

    void bulk_frame(Fault fault, const std::uint8_t* f)
    {
        std::size_t blocks = f[2];
        // Bulk addresses count in pages of 256 bytes over the whole memory and ignore the selected
        // bank: the bytes 0x01 and 0x20 give 0x12000.
        std::size_t address = static_cast<std::size_t>(f[3]) << 16 | static_cast<std::size_t>(f[4]) << 8;
        // A block count of 0 is refused here, unlike the byte counts of the small frames, where it
        // means 256.
        if (blocks == 0 || address + blocks * 256 > MEMORY_BYTES) {
            reply(fault, std::vector<std::uint8_t> {'?'});
            return;
        }
        if (f[1] == 'W') {
            std::memcpy(&memory_[address], f + 5, blocks * 256);
            log("bulk write 0x%06zX %zu", address, blocks);
            dump();
            reply(fault, std::vector<std::uint8_t> {'O'});
            return;
        }
        std::vector<std::uint8_t> data(memory_.begin() + static_cast<std::ptrdiff_t>(address),
                                       memory_.begin() + static_cast<std::ptrdiff_t>(address + blocks * 256));
        data.push_back(sum(data.data(), data.size()));
        reply(fault, data);
    }

    // ---- EPROM-EMU-NG ----

    enum class Mode { Command, DirNumbers, SbnNumbers, DirData, SbnData };

    std::size_t emu_ng_frame()
    {
        // Data has to be taken by count, because a byte of it may happen to equal a line end.
        if (mode_ == Mode::DirData || mode_ == Mode::SbnData)
            return emu_ng_data();
        for (std::size_t i = 0; i < input_.size(); ++i) {
            if (input_[i] != '\n')
                continue;
            std::string line;
            // Carriage returns are dropped, so lines may end in CR LF or LF alone. The returned
            // length still counts them and the line end.
            for (std::size_t k = 0; k < i; ++k) {
                if (input_[k] != '\r')
                    line += static_cast<char>(input_[k]);
            }
            emu_ng_line(line);
            return i + 1;
        }
        return 0;
    }

    void emu_ng_line(const std::string& line)
    {
        // After :DIR or :SBN come two lines, the start address and the length, both decimal. They
        // are not counted as frames: :DIR, 4096, 256 and the data make two, the command and the
        // block, and the block runs from 0x1000 up to 0x1100.
        if (mode_ == Mode::DirNumbers || mode_ == Mode::SbnNumbers) {
            numbers_.push_back(std::strtol(line.c_str(), nullptr, 10));
            if (numbers_.size() == 2) {
                data_start_ = static_cast<std::size_t>(numbers_[0]);
                data_left_ = static_cast<std::size_t>(numbers_[1]);
                mode_ = mode_ == Mode::DirNumbers ? Mode::DirData : Mode::SbnData;
                numbers_.clear();
            }
            return;
        }
        Fault fault = next_frame();
        if (frame_lost(fault))
            return;
        log("command %s", line.c_str());
        // Older firmware knows none of these: unknown commands get no reply.
        bool newer = line == ":EMUOFF" || line == ":DIR" || line.empty() || line == ":>";
        // The command was already counted and logged, so an ignored one still uses up a frame
        // number.
        if (settings_.old_firmware && newer)
            return;
        if (line == ":EMUOFF" || line == ":dml") {
            // Data that follows is stored only while this is false; :EMUON sets it again.
            running_ = false;
            reply(fault, "-> HW: v2.1, FW: 2.0rc12, SPI: 0, Auto: 0, Last EPROM: 2732\r\n-> Bus set to 27512 EPROM Memory\r\n");
        } else if (line == ":ini32") {
            reply(fault, "-> Bus set to 2732 EPROM Memory\r\n");
        } else if (line == ":EMUON") {
            running_ = true;
            log("target restarted");
            reply(fault, "-> Emulator Running.\r\n");
        } else if (line == ":DIR") {
            mode_ = Mode::DirNumbers;
            reply(fault, ">\r\n");
        } else if (line == ":SBN") {
            mode_ = Mode::SbnNumbers;
            reply(fault, "->in\r\n");
        } else if (line.empty()) {
            reply(fault, ">\r\n");
        } else if (line == ":>") {
            reply(fault, "<\r\n");
        }
    }

    std::size_t emu_ng_data()
    {
        // Never more than the block still lacks, as the bytes after it are already the next
        // command.
        std::size_t take = input_.size() < data_left_ ? input_.size() : data_left_;
        if (take == 0 && data_left_ > 0)
            return 0;
        // Held in reset, the bus is the board's; while the target runs, data goes nowhere.
        for (std::size_t i = 0; i < take; ++i) {
            std::size_t at = data_start_ + i;
            // Bytes that are not stored still count towards the block, so the exchange stays in
            // step with the host.
            if (!running_ && at < MEMORY_BYTES)
                memory_[at] = input_[i];
        }
        data_start_ += take;
        data_left_ -= take;
        // A block may arrive in pieces. Each is stored at once, but only the last one counts as a
        // frame and draws a reply.
        if (data_left_ > 0)
            return take;
        bool dir = mode_ == Mode::DirData;
        mode_ = Mode::Command;
        // The fault is looked up after the bytes were handled, so a reset planned for a block
        // loses the reply and not the data already stored.
        Fault fault = next_frame();
        log("data up to 0x%04zX", data_start_);
        dump();
        if (!frame_lost(fault))
            reply(fault, dir ? ">\r\n" : "ACK\r\n");
        return take;
    }

    // Only a reference: the settings have to outlive the device, which main ensures by declaring
    // them first.
    const Settings& settings_;
    int master_;
    std::vector<std::uint8_t> memory_;
    std::vector<std::uint8_t> input_;
    std::FILE* log_ = nullptr;
    long frames_ = 0;
    bool gone_ = false;
    bool was_reset_ = false;
    // The bank that the small read and write frames address. The emulation bank next to it is only
    // set and reported; no memory access here goes by it.
    unsigned rw_bank_ = 0;
    unsigned emulation_bank_ = 0;
    Mode mode_ = Mode::Command;
    std::vector<long> numbers_;
    std::string line_;
    // The address for the next data byte and the count still to come; they move together as pieces
    // of a block arrive.
    std::size_t data_start_ = 0;
    std::size_t data_left_ = 0;
    bool running_ = true;
    bool banner_due_ = false;
    std::chrono::steady_clock::time_point banner_time_;
};

[[noreturn]] void usage()
{
    std::fputs("usage: device_simulator ostrich|emu-ng [--latency-us N] [--dump FILE] [--log FILE]"
               " [--silent-refusals] [--old-firmware] [--persistent-bank N] [--fault KIND[:N]]...\n",
               stderr);
    std::exit(2);
}

PlannedFault parse_fault(const char* text)
{
    const struct {
        const char* name;
        Fault fault;
    } kinds[] = {{"lost-ack", Fault::LostAck}, {"bad-sum", Fault::BadSum}, {"short", Fault::Short},
                 {"late", Fault::Late},        {"reset", Fault::Reset},    {"gone", Fault::Gone},
                 {"mute", Fault::Mute}};
    const char* colon = std::strchr(text, ':');
    std::string name = colon ? std::string(text, colon) : std::string(text);
    for (const auto& kind : kinds) {
        // Each name needs a colon and a number here. Without them the search finds nothing and
        // ends in usage, which does not return.
        if (name == kind.name && colon)
            return {kind.fault, std::atol(colon + 1)};
    }
    usage();
}

Settings parse(int argc, char** argv)
{
    if (argc < 2)
        usage();
    Settings settings;
    std::string device = argv[1];
    if (device != "ostrich" && device != "emu-ng")
        usage();
    settings.ostrich = device == "ostrich";
    for (int i = 2; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--silent-refusals") {
            settings.silent_refusals = true;
            continue;
        }
        if (option == "--old-firmware") {
            settings.old_firmware = true;
            continue;
        }
        // Has to come before the general case below, which would pass the bare word to parse_fault
        // and be refused for its missing number.
        if (option == "--fault" && i + 1 < argc && std::strcmp(argv[i + 1], "mute") == 0) {
            settings.mute = true;
            ++i;
            continue;
        }
        // The options without a value were dealt with above, so whatever gets here needs one more
        // argument.
        if (i + 1 >= argc)
            usage();
        const char* value = argv[++i];
        if (option == "--latency-us")
            settings.latency_us = std::atol(value);
        else if (option == "--dump")
            settings.dump_path = value;
        else if (option == "--log")
            settings.log_path = value;
        else if (option == "--persistent-bank")
            settings.persistent_bank = static_cast<unsigned>(std::atoi(value)) & 7;
        else if (option == "--fault")
            settings.faults.push_back(parse_fault(value));
        else
            usage();
    }
    return settings;
}

// A terminal pair whose far end is raw from the start, so the host's first
// bytes are neither echoed nor cooked.
int open_terminal(std::string& path)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return -1;
    path = ptsname(master);
    int slave = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0)
        return -1;
    termios line;
    tcgetattr(slave, &line);
    cfmakeraw(&line);
    tcsetattr(slave, TCSANOW, &line);
    // The raw settings stay with the terminal as long as the master is open. With this end closed
    // the main loop sees a hangup until the host opens it.
    close(slave);
    return master;
}

}

int main(int argc, char** argv)
{
    Settings settings = parse(argc, argv);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    // A write whose reader has gone then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::string path;
    int master = open_terminal(path);
    if (master < 0) {
        std::perror("device_simulator: no pseudo-terminal");
        return 1;
    }
    std::printf("%s\n", path.c_str());
    // Standard output is a pipe in the tests and would be held in a buffer; without the flush the
    // test would wait for the path forever.
    std::fflush(stdout);

    Device device(settings, master);
    bool connected = false;
    std::vector<std::uint8_t> buffer(8192);
    while (!stopping && !device.gone()) {
        pollfd waiting = {master, POLLIN, 0};
        // The timeout of 5 ms lets the loop notice a stop and send a due banner even when the host
        // is silent.
        int ready = poll(&waiting, 1, 5);
        // Without the host's end open, the terminal hangs up at once: wait for an open.
        if (ready > 0 && (waiting.revents & POLLHUP) && !(waiting.revents & POLLIN)) {
            // The next open after a hangup counts as a new connection and calls opened again.
            connected = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // A timeout also proves a connection: with nobody at the other end poll would have
        // reported the hangup at once. So a host that opens the terminal and only listens still
        // causes the board's reset.
        if (!connected && (ready == 0 || (waiting.revents & POLLIN))) {
            connected = true;
            // Must run before the first read, because it clears the input.
            device.opened();
        }
        device.send_due_banner();
        if (ready <= 0 || !(waiting.revents & POLLIN))
            continue;
        long n = static_cast<long>(read(master, buffer.data(), buffer.size()));
        if (n > 0)
            device.received(buffer.data(), static_cast<std::size_t>(n));
    }
    // For an unplugged device this is what the host notices: its terminal ends. The last dump
    // follows when device is destroyed on return.
    close(master);
    return 0;
}
