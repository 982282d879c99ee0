// Intel HEX records by the rules: the loader's record layout and the writer's.
#include "intel_hex.h"

#include <cstdint>
#include <cstring>

#include "failure.h"
#include "hex_scan.h"
#include "intel_hex_fast.h"

namespace {

constexpr const char* HEX_DIGITS = "0123456789ABCDEF";

bool has_value(const HexField& field)
{
    return field.status == HexFieldStatus::Value;
}

char* put_byte(char* out, std::uint8_t byte)
{
    *out++ = HEX_DIGITS[byte >> 4];
    *out++ = HEX_DIGITS[byte & 0x0F];
    return out;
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
    out = put_byte(out, RECORD_DATA_BYTES);                      // byte count
    out = put_byte(out, static_cast<std::uint8_t>(address >> 8)); // load address, high byte first
    out = put_byte(out, static_cast<std::uint8_t>(address));
    out = put_byte(out, 0x00);                                   // record type: data
    for (std::size_t i = 0; i < RECORD_DATA_BYTES; ++i)
        out = put_byte(out, data[i]);
    out = put_byte(out, record_checksum(address, data));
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
            return {SuiteFailure::OutOfRange, "Invalid value in hex file"};
        auto at = static_cast<std::uint16_t>(base + i);
        if (at >= EPROM_BYTES)
            return {SuiteFailure::OutOfRange, "Address out of range in hex file"};
        image.bytes[at] = static_cast<std::uint8_t>(byte.value);
    }
    return {};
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

Failure try_load_intel_hex(TextInput& input, EpromImage& image)
{
    TextLine line;
    while (read_text_line(input, line)) {
        Failure failure = try_load_hex_record(line.view(), image);
        if (failure.failed())
            return failure;
    }
    if (input.read_error != 0)
        return Failure::host(input.read_error, "Could not read input hex file");
    return {};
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
