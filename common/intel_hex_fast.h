// The fast path of the HEX loader, for the common well-formed record; every
// other line takes the general rules (load_hex_record_by_rules).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "eprom_image.h"
#include "read_paths.h"

// Where a record's data digits begin: colon, count, address and type.
constexpr std::size_t FIRST_DATA_CHAR = 9;

// True when the line was handled here: a record whose header and data
// positions are all hexadecimal digits is stored if it is a data record whose
// bytes lie in the image, passed over if it is of another type. False leaves
// the line to the general rules, which store the same byte for every pair of
// digits this may have stored already.
bool handle_well_formed_record(std::string_view line, EpromImage& image);

// Decodes the 8 pairs of hexadecimal digits at text into out; false, storing
// nothing, when any of the 16 characters is no hexadecimal digit. The loader
// takes the SSE2 form where it is built.
bool decode_eight_pairs_portable(const unsigned char* text, std::uint8_t* out);
#ifdef MAPTOOLS_READ_WITH_SSE2
bool decode_eight_pairs_sse2(const unsigned char* text, std::uint8_t* out);
#endif
