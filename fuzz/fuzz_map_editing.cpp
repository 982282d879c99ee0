// Random map text and random edits: the document holds the rows mapmerge
// reads, each value at its field; through the lossless writer every byte
// outside the changed fields stays, and the new text reads back to the edited
// tables in every program, unless a rewritten field changed length or joins
// the digit before it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "edit_operations.h"
#include "hex_scan.h"
#include "map_document.h"
#include "map_writer.h"
#include "map_text_reading.h"
#include "text_input.h"

namespace {

// Each edit takes five bytes: kind and table, anchor row and column, the
// cursor's row and column as nibbles, and the amount.
constexpr std::size_t EDIT_BYTES = 5;

EditOperation operation_of(std::uint8_t kind, std::uint8_t amount)
{
    switch (kind % 6) {
    case 0:
        return EditOperation::set(amount);
    case 1:
        return EditOperation::add(static_cast<std::int8_t>(amount));
    case 2:
        return EditOperation::scale(amount * 2.5 - 20);
    case 3:
        return EditOperation::interpolate();
    case 4:
        return EditOperation::smooth();
    default:
        return EditOperation::set(amount ^ 0xFF);
    }
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool is_hex(char c)
{
    return is_hex_digit(static_cast<unsigned char>(c));
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t edits = std::min<std::size_t>(data[0] % 8, (size - 1) / EDIT_BYTES);
    const std::uint8_t* edit = data + 1;
    std::string text(reinterpret_cast<const char*>(edit + edits * EDIT_BYTES), size - 1 - edits * EDIT_BYTES);

    // The document holds mapmerge's rows, each cell's field its value.
    static TextInput input;
    TableFills merged;
    attach_text_memory(input, text.data(), text.size());
    bool complete = read_map_tables(input, TablesRead::TimingAndFuel, merged);
    MapDocument document;
    Failure opened = parse_map_document(text, document);
    check(opened.failed() != complete);
    if (!complete) {
        check(opened.code == 23);
        return 0;
    }
    check(document.tables.timing == merged.timing.table && document.tables.fuel == merged.fuel.table);
    for_every_cell([&](Cell cell) {
        std::string_view written = document.field_text(cell);
        HexField field = scan_hex_field(written, 0, 2);
        check(field.value == document.tables.value(cell) && field.next == written.size());
    });

    MapBytes bytes = bytes_of(document.tables);
    for (std::size_t i = 0; i < edits; ++i, edit += EDIT_BYTES) {
        MapTable table = edit[0] & 0x80 ? MapTable::Fuel : MapTable::Timing;
        Selection selection = Selection::between({table, edit[1] % 16, edit[2] % 16}, {table, edit[3] >> 4, edit[3] & 0xF});
        apply_step(bytes, plan_edit(bytes, selection, operation_of(edit[0] & 0x7F, edit[4])));
    }

    std::string out = write_map_text(document, bytes);

    // Walk the changed fields in file order: all between them is kept.
    std::vector<ByteRange> changed;
    bool may_read_otherwise = false;
    for_every_cell([&](Cell cell) {
        if (bytes.get(cell) == image_byte(document.tables.value(cell)))
            return;
        ByteRange field = document.field(cell);
        changed.push_back(field);
        char first = document.bytes[field.begin];
        if (field.size() != 2 || ((first == '-' || first == '+') && field.begin > 0 && is_hex(document.bytes[field.begin - 1])))
            may_read_otherwise = true;
    });
    std::sort(changed.begin(), changed.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    std::size_t at = 0;
    std::size_t copied = 0;
    for (const ByteRange& field : changed) {
        std::size_t kept = field.begin - copied;
        check(out.compare(at, kept, document.bytes, copied, kept) == 0);
        // A blank may go before a value that would join the one before it.
        if (out.size() > at + kept && out[at + kept] == ' ' && field.begin > 0 &&
            is_hex(document.bytes[field.begin - 1]))
            ++at;
        check(out.size() >= at + kept + 2);
        for (std::size_t k = at + kept; k < at + kept + 2; ++k)
            check(is_hex(out[k]) && !(out[k] >= 'a' && out[k] <= 'f'));
        at += kept + 2;
        copied = field.end;
    }
    check(out.compare(at, std::string::npos, document.bytes, copied, std::string::npos) == 0);

    MapTables expected = tables_with(bytes, document.tables);
    Failure read_back = check_read_back(out, document, bytes);
    check(!read_back.failed() || may_read_otherwise);
    if (!read_back.failed()) {
        MapDocument saved;
        check(!parse_map_document(out, saved).failed());
        check(saved.tables == expected);
        // timmerge and the viewers take the same rows as mapmerge, so the check
        // by mapmerge's reading holds for them too.
        TableFills timing;
        attach_text_memory(input, out.data(), out.size());
        check(read_map_tables(input, TablesRead::Timing, timing) && timing.timing.table == expected.timing);
        FuelFill fuel;
        attach_text_memory(input, out.data(), out.size());
        check(read_fuel_table(input, fuel) && fuel.table == expected.fuel);
    }
    return 0;
}
