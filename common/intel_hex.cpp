// Intel HEX records by the rules: the loader's record layout and the writer's.
#include "intel_hex.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "failure.h"
#include "file_look.h"
#include "hex_format.h"
#include "hex_scan.h"
#include "intel_hex_fast.h"

namespace {

constexpr const char* INVALID_VALUE = "Invalid value in hex file";

bool has_value(const HexField& field)
{
    return field.status == HexFieldStatus::Value;
}

char* put_text(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

std::uint8_t record_checksum(std::size_t address, const std::uint8_t* data)
{
    std::size_t sum = RECORD_DATA_BYTES + (address >> 8) + (address & 0xFF);
    for (std::size_t i = 0; i < RECORD_DATA_BYTES; ++i)
        sum += data[i];
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

char* put_data_record(char* out, std::size_t address, const std::uint8_t* data)
{
    *out++ = ':';
    out = put_hex_byte(out, RECORD_DATA_BYTES);                      // byte count
    out = put_hex_byte(out, static_cast<std::uint8_t>(address >> 8)); // load address, high byte first
    out = put_hex_byte(out, static_cast<std::uint8_t>(address));
    out = put_hex_byte(out, 0x00);                                   // record type: data
    for (std::size_t i = 0; i < RECORD_DATA_BYTES; ++i)
        out = put_hex_byte(out, data[i]);
    out = put_hex_byte(out, record_checksum(address, data));
    return put_text(out, LINE_END);
}

Failure load_record_by_rules(std::string_view line, EpromImage& image)
{
    if (line.empty() || line[0] != ':')
        return {};
    HexField count = scan_hex_field(line, 1, 2);
    if (!has_value(count))
        return {};
    HexField address = scan_hex_field(line, count.next, 4);
    if (!has_value(address))
        return {};
    HexField type = scan_hex_field(line, address.next, 2);
    if (!has_value(type) || type.value != 0)
        return {};

    auto byte_count = static_cast<std::uint16_t>(count.value);
    auto base = static_cast<std::uint16_t>(address.value);
    for (std::uint32_t i = 0; i < byte_count; ++i) {
        // Data positions are fixed, wherever the header scan ended.
        HexField byte = scan_hex_field(line, FIRST_DATA_CHAR + 2 * i, 2);
        if (!has_value(byte))
            return {SuiteFailure::OutOfRange, INVALID_VALUE};
        auto at = static_cast<std::uint16_t>(base + i);
        if (at >= EPROM_BYTES)
            return {SuiteFailure::OutOfRange, "Address out of range in hex file"};
        image.bytes[at] = static_cast<std::uint8_t>(byte.value);
    }
    return {};
}

// A line of any record type: colon, count, address and type.
bool is_record(std::string_view line)
{
    if (line.empty() || line[0] != ':')
        return false;
    HexField count = scan_hex_field(line, 1, 2);
    if (!has_value(count))
        return false;
    HexField address = scan_hex_field(line, count.next, 4);
    return has_value(address) && has_value(scan_hex_field(line, address.next, 2));
}

// A file with something in it but not one record: say what it looks like.
Failure no_records(FileLook look)
{
    if (look == FileLook::Utf16) {
        Failure failure(SuiteFailure::InvalidArgument, "Input hex file is UTF-16 text");
        failure.reason = "save it as ASCII or UTF-8";
        return failure;
    }
    Failure failure(SuiteFailure::InvalidArgument, "Input hex file holds no Intel HEX records");
    failure.reason = look == FileLook::Binary
                         ? "it looks like a raw binary image (srec_cat FILE -binary -o FILE.hex -intel converts it)"
                         : "no line of it is a record (:LLAAAATT...)";
    return failure;
}

bool ends_line(const TextLine& line)
{
    return line.length != 0 && line.text[line.length - 1] == '\n';
}

// A record cut into pieces by the line length: name the line and its length.
void note_long_line(TextInput& input, const TextLine& cut, std::size_t number, Failure& failure)
{
    std::size_t length = cut.length;
    TextLine line;
    bool ended = ends_line(cut);
    while (!ended && read_text_line(input, line)) {
        ended = ends_line(line);
        length += line.length - (ended ? 1 : 0);
    }
    failure.note = "Line " + std::to_string(number) + " is " + std::to_string(length) +
                   " characters long: a line holds at most 254, a record at most 121 data bytes "
                   "(srec_cat FILE -intel -o NEW.hex -intel -obs=16 rewrites it with 16)";
}

}

void load_hex_record(std::string_view line, EpromImage& image)
{
    end_run_if(try_load_hex_record(line, image));
}

void load_hex_record_by_rules(std::string_view line, EpromImage& image)
{
    end_run_if(load_record_by_rules(line, image));
}

void load_intel_hex(TextInput& input, EpromImage& image)
{
    end_run_if(try_load_intel_hex(input, image));
}

Failure try_load_hex_record(std::string_view line, EpromImage& image)
{
    if (handle_well_formed_record(line, image))
        return {};
    return load_record_by_rules(line, image);
}

namespace {

// What loading has met so far: whether the file holds any record at all, and
// the look of its first line with something in it.
struct HexReading {
    bool record_seen = false;
    bool anything = false;
    FileLook look = FileLook::Text;
    std::size_t number = 1; // of the line, counting line ends

    // Loads one line; false when it failed, failure then saying why. A
    // well-formed record costs no Failure: the reading path allocates nothing.
    bool take(TextInput& input, const TextLine& line, EpromImage& image, Failure& failure)
    {
        std::string_view text = line.view();
        if (!record_seen) {
            record_seen = is_record(text);
            if (!anything && !blank_line(text)) {
                anything = true;
                look = look_of_first_line(text);
            }
        }
        if (!handle_well_formed_record(text, image)) {
            failure = load_record_by_rules(text, image);
            if (failure.failed()) {
                // Data cut off by the line length, not a bad digit: say so.
                if (line.length == MAX_LINE_CHARS && !ends_line(line) && failure.message == INVALID_VALUE)
                    note_long_line(input, line, number, failure);
                return false;
            }
        }
        number += ends_line(line);
        return true;
    }

    Failure finish(const TextInput& input) const
    {
        if (input.read_error != 0)
            return Failure::host(input.read_error, "Could not read input hex file");
        // An empty file (or one of blank lines) is the blank image: a merge onto nothing.
        if (!record_seen && anything)
            return no_records(look);
        return {};
    }
};

Failure load_rest(TextInput& input, EpromImage& image, HexReading& reading)
{
    TextLine line;
    Failure failure;
    while (read_text_line(input, line)) {
        if (!reading.take(input, line, image, failure))
            return failure;
    }
    return reading.finish(input);
}

}

Failure try_load_intel_hex(TextInput& input, EpromImage& image)
{
    HexReading reading;
    return load_rest(input, image, reading);
}

Failure try_load_intel_hex_from(TextInput& input, const TextLine& first, std::size_t first_number, EpromImage& image)
{
    HexReading reading;
    reading.number = first_number;
    Failure failure;
    if (!reading.take(input, first, image, failure))
        return failure;
    return load_rest(input, image, reading);
}

std::size_t format_intel_hex(const EpromImage& image, char (&text)[HEX_FILE_CHARS])
{
    char* out = text;
    for (std::size_t address = 0; address < EPROM_BYTES; address += RECORD_DATA_BYTES)
        out = put_data_record(out, address, image.bytes.data() + address);
    out = put_text(out, END_OF_FILE_RECORD);
    out = put_text(out, LINE_END);
    return static_cast<std::size_t>(out - text);
}

bool write_intel_hex(const EpromImage& image, std::FILE* out)
{
    char text[HEX_FILE_CHARS];
    std::size_t length = format_intel_hex(image, text);
    return std::fwrite(text, 1, length, out) == length;
}
