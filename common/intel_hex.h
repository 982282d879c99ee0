// Reading an Intel HEX file into the image and writing the image as one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "eprom_image.h"
#include "failure.h"
#include "text_input.h"

constexpr std::size_t RECORD_DATA_BYTES = 16;
constexpr std::size_t DATA_RECORD_CHARS = 1 + 2 + 4 + 2 + 2 * RECORD_DATA_BYTES + 2;
constexpr std::string_view END_OF_FILE_RECORD = ":00000001FF";
constexpr std::string_view LINE_END = "\r\n";
constexpr std::size_t IMAGE_RECORDS = EPROM_BYTES / RECORD_DATA_BYTES;
constexpr std::size_t HEX_FILE_CHARS =
    IMAGE_RECORDS * (DATA_RECORD_CHARS + LINE_END.size()) + END_OF_FILE_RECORD.size() + LINE_END.size();

static_assert(DATA_RECORD_CHARS == 43);
static_assert(HEX_FILE_CHARS == 11533);

// Stores the data bytes of one line if it is a data record; any other line
// is passed over. May end the run with code 34: a data position without a
// value, or a byte whose address lies beyond the image.
void load_hex_record(std::string_view line, EpromImage& image);

// The same by the general rules alone, without the fast path for plain
// records; load_hex_record agrees with it on every line.
void load_hex_record_by_rules(std::string_view line, EpromImage& image);

// Loads every data record of the input, in file order, up to its end.
// May end the run: code 34 as load_hex_record, or the host's error number
// when the input cannot be read; code 22 when the input has something in it
// but not one record (a raw binary image, UTF-16 text), saying what it looks
// like. An empty input, or one of blank lines, is the blank image. A record
// cut by the line length gets a second line naming its line and length.
void load_intel_hex(TextInput& input, EpromImage& image);

// load_hex_record and load_intel_hex for callers that must not end the run:
// the failure comes back instead (code 0 when none), and the image keeps what
// was stored before it.
Failure try_load_hex_record(std::string_view line, EpromImage& image);
Failure try_load_intel_hex(TextInput& input, EpromImage& image);

// try_load_intel_hex going on from a line the caller has read already, the
// line numbered first_number in the file (for the messages that name a line).
Failure try_load_intel_hex_from(TextInput& input, const TextLine& first, std::size_t first_number, EpromImage& image);

// Formats the whole image: 256 data records of 16 bytes, then the end-of-file
// record, each line ending in CR LF. Returns the number of characters written.
std::size_t format_intel_hex(const EpromImage& image, char (&text)[HEX_FILE_CHARS]);

// Writes the formatted image to out; false, with errno set, when the write failed.
bool write_intel_hex(const EpromImage& image, std::FILE* out);
