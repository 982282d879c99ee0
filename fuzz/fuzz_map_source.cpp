// The loader of maps to compare over any bytes: it tells an image from a map
// text file by the first line that holds something, reads each exactly as the
// merge programs do, never ends the run, and a map equals itself.
#include <cstdlib>

#include "fuzz_support.h"
#include "hex_scan.h"
#include "intel_hex.h"
#include "map_compare.h"
#include "map_source.h"
#include "map_text_reading.h"

static TextInput input;
static MapSource source;
static EpromImage image;
static MapComparison comparison;

static void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Whether the first line holding anything but white space begins with ':'.
static bool first_line_is_record(const std::uint8_t* data, std::size_t size)
{
    TextLine line;
    attach_bytes(input, data, size, INPUT_BLOCK_BYTES);
    bool record = false;
    while (read_text_line(input, line)) {
        std::size_t at = 0;
        std::string_view text = line.view();
        while (at < text.size() && is_white_space(static_cast<unsigned char>(text[at])))
            ++at;
        if (at < text.size()) {
            record = text[0] == ':';
            break;
        }
    }
    close_text_input(input);
    return record;
}

template <typename Fill>
static bool same_fill(const Fill& a, const Fill& b)
{
    return a.rows == b.rows && a.table == b.table;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    catch_fatal_errors();
    std::size_t read_limit = size > 0 && data[0] != 0 ? data[0] : INPUT_BLOCK_BYTES;
    attach_bytes(input, data, size, read_limit);
    Failure failure = read_map_source(input, source);
    close_text_input(input);

    if (first_line_is_record(data, size)) {
        check(source.kind == SourceKind::Image);
        image = EpromImage {};
        attach_bytes(input, data, size, INPUT_BLOCK_BYTES);
        int code = 0;
        try {
            load_intel_hex(input, image);
        } catch (const FatalErrorRaised& fatal) {
            code = fatal.code;
        }
        close_text_input(input);
        check(failure.code == code);
        if (code == 0)
            check(source.image.bytes == image.bytes && source.timing.full() && source.fuel.full()
                  && source.timing.table[0][0] == image.bytes[cell_address({MapTable::Timing, 0, 0})]
                  && source.fuel.table.back().back() == image.bytes[table_span(MapTable::Fuel).last]);
    } else {
        check(source.kind == SourceKind::MapText);
        TableFills tables;
        attach_bytes(input, data, size, INPUT_BLOCK_BYTES);
        read_map_tables(input, TablesRead::TimingAndFuel, tables);
        close_text_input(input);
        check(same_fill(source.timing, tables.timing) && same_fill(source.fuel, tables.fuel));
        check(failure.failed() == (!tables.timing.full() && !tables.fuel.full()));
    }

    if (!failure.failed()) {
        compare_map_sources(source, source, comparison);
        check(!comparison.differs());
    }
    return 0;
}
