// The lossless writer and its read-back check.
#include "map_writer.h"

#include <memory>

#include "hex_format.h"
#include "hex_scan.h"
#include "map_text_reading.h"
#include "text_input.h"

namespace {

// The merge programs cut a longer line into pieces of this many characters.
constexpr std::size_t LINE_PIECE = 254;

// An edit is known by comparing bytes, not by a flag: a cell set back to the value the file gave
// counts as untouched, and its old spelling stays.
bool rewritten(const MapDocument& document, const MapBytes& bytes, Cell cell)
{
    return bytes.get(cell) != image_byte(document.tables.value(cell));
}

// The rewritten cell whose field comes first after position from; false when none does.
bool next_rewritten(const MapDocument& document, const MapBytes& bytes, std::size_t from, bool first, Cell& next)
{
    bool found = false;
    std::size_t best = 0;
    for_every_cell([&](Cell cell) {
        std::size_t begin = document.field(cell).begin;
        // With first set, from is ignored, so a field at position 0 can be found too; afterwards
        // begin > from steps past the field just written and lets the walk end.
        if ((first || begin > from) && (!found || begin < best) && rewritten(document, bytes, cell)) {
            found = true;
            best = begin;
            next = cell;
        }
    });
    return found;
}

// Whether a value's two digits written at field would join the value ending
// just before it: one that leaves a digit's room unused ("5", "0x5"), and is
// not rewritten itself (which fills its room).
bool would_glue(const MapDocument& document, const MapBytes& bytes, ByteRange field)
{
    bool glues = false;
    for_every_cell([&](Cell cell) {
        ByteRange before = document.field(cell);
        // Skipping an empty field also keeps text.front() below from being called on an empty
        // view.
        if (before.end != field.begin || before.size() == 0 || rewritten(document, bytes, cell))
            return;
        std::string_view text = document.field_text(cell);
        int room = 0;
        if (text.front() == '-' || text.front() == '+') {
            room = 1;
            text.remove_prefix(1);
        }
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            text.remove_prefix(2);
        // "5" gives 1, and "0x5" loses its prefix and gives 1, so both glue; "-3" gives 1 for the
        // sign plus 1, "05" gives 2, and neither does.
        room += static_cast<int>(text.size());
        glues = room < 2;
    });
    return glues;
}

// A value as a reader would write it: -15 to -1 with their sign.
std::string written(std::int16_t value)
{
    return signed_hex_text(value).c_str();
}

std::string cell_name(Cell cell)
{
    return std::string(table_name(cell.table)) + " row " + std::to_string(cell.row)
        + ", column " + std::to_string(cell.column);
}

// The line of the old text holding position at: [begin, end) without its line end.
ByteRange line_around(std::string_view text, std::size_t at)
{
    std::size_t begin = text.rfind('\n', at);
    begin = begin == std::string_view::npos ? 0 : begin + 1;
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end;
    if (end > begin && text[end - 1] == '\r')
        --end;
    return {begin, end};
}

// Whether the cell's line is over a piece long, before the edits or after.
bool in_long_line(const MapDocument& document, const MapBytes& bytes, Cell cell)
{
    ByteRange line = line_around(document.bytes, document.field(cell).begin);
    // The new length is reckoned without building the text: a line of 254 characters whose "5"
    // becomes "FC" counts 254 - 1 + 2 = 255, or 256 when a blank goes in front.
    std::size_t written = line.size();
    for_every_cell([&](Cell other) {
        ByteRange field = document.field(other);
        if (field.begin >= line.begin && field.end <= line.end && rewritten(document, bytes, other))
            written = written - field.size() + (would_glue(document, bytes, field) ? 3 : 2);
    });
    // The old length matters as well: a line of 256 where "0x05" becomes two digits ends at 254,
    // yet the old text was cut and the new one is not.
    return line.size() > LINE_PIECE || written > LINE_PIECE;
}

// The edited cell a misreading comes from: the cell itself when rewritten,
// else the rewritten one nearest to it in the file, in its line first.
Cell culprit_of(const MapDocument& document, const MapBytes& bytes, Cell misread)
{
    if (rewritten(document, bytes, misread))
        return misread;
    std::size_t at = document.field(misread).begin;
    ByteRange line = line_around(document.bytes, at);
    // With no rewritten cell at all, the misread one is returned, so the caller still has a cell
    // to name.
    Cell best = misread;
    std::size_t best_distance = 0;
    bool best_in_line = false, found = false;
    for_every_cell([&](Cell cell) {
        if (!rewritten(document, bytes, cell))
            return;
        std::size_t begin = document.field(cell).begin;
        bool same_line = begin >= line.begin && begin <= line.end;
        std::size_t distance = begin > at ? begin - at : at - begin;
        // A cell in the misread line beats a nearer one outside it; between two of the same kind
        // the nearer wins, and on a tie the one visited first stays.
        if (!found || (same_line && !best_in_line) || (same_line == best_in_line && distance < best_distance)) {
            found = true;
            best = cell;
            best_distance = distance;
            best_in_line = same_line;
        }
    });
    return best;
}

std::string what_to_do(const MapDocument& document, const MapBytes& bytes, Cell culprit)
{
    return in_long_line(document, bytes, culprit) ? "shorten that line to 254 characters or fewer"
                                           : "put a blank before the value in the file";
}

// Timing is looked at first, so when both tables are short the message speaks of timing; fuel is
// named once timing has its rows.
Failure rows_missing(const MapDocument& document, const MapBytes& bytes, const RowsFound& found)
{
    MapTable short_table = found.timing < TIMING_ROWS ? MapTable::Timing : MapTable::Fuel;
    std::string held = std::to_string(short_table == MapTable::Timing ? found.timing : found.fuel) + " of the "
        + std::to_string(table_rows(short_table)) + " " + table_name(short_table) + " rows";
    // The edit that moved a cut: a value of another length in a long line.
    Cell culprit {};
    bool named = false;
    // The first fitting cell in visiting order is blamed. A field of two characters is passed
    // over, since the two new digits take the same room.
    for_every_cell([&](Cell cell) {
        if (!named && rewritten(document, bytes, cell) && document.field(cell).size() != 2 &&
            in_long_line(document, bytes, cell)) {
            culprit = cell;
            named = true;
        }
    });
    if (!named)
        return Failure(SuiteFailure::Incomplete, "Could not save: the new text would hold " + held);
    return Failure(SuiteFailure::Incomplete,
                   "Could not save: the new value of " + cell_name(culprit)
                       + " changes the length of a line of over 254 characters, so the new text would hold "
                       + held + "; shorten that line to 254 characters or fewer");
}

// What was read is compared with what tables_with makes of the same bytes the writer used. Once an
// error is set the remaining cells are passed over, so the first mismatch is the one reported.
Failure compare_tables(const MapTables& read, const MapDocument& document, const MapBytes& bytes)
{
    MapTables expected = tables_with(bytes, document.tables);
    Failure error;
    for_every_cell([&](Cell cell) {
        if (error.failed() || read.value(cell) == expected.value(cell))
            return;
        Cell culprit = culprit_of(document, bytes, cell);
        std::string reads = " read " + written(read.value(cell)) + " instead of " + written(expected.value(cell));
        std::string what = culprit == cell ? cell_name(cell) + " would" + reads
                                           : "the new value of " + cell_name(culprit) + " would make " + cell_name(cell) + reads;
        error = Failure(SuiteFailure::InvalidArgument,
                        "Could not save: " + what + "; " + what_to_do(document, bytes, culprit));
    });
    return error;
}

// Returning true each time lets write_map_pieces run to its end, which is why write_map_text can
// ignore its result.
bool append_piece(void* context, const char* data, std::size_t size)
{
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

}

// Old text and new digits alternate: the stretch up to the next rewritten field, then its value,
// and at last the tail. copied is the end of the old text already dealt with. For "5-3" with the
// -3 set to FC the pieces are "5", " FC" and whatever follows position 3.
bool write_map_pieces(const MapDocument& document, const MapBytes& bytes, TextPiece piece, void* context)
{
    std::size_t copied = 0;
    Cell cell;
    // On the first round the default cell supplies an argument that next_rewritten ignores; later,
    // cell is the field written last, and its begin is read before the call overwrites it.
    for (bool first = true; next_rewritten(document, bytes, document.field(cell).begin, first, cell); first = false) {
        ByteRange field = document.field(cell);
        std::uint8_t value = bytes.get(cell);
        // The blank sits ahead of the two digits, so starting at digits or digits + 1 chooses
        // between three characters and two without building a string.
        char digits[3] = {' '};
        put_hex_byte(digits + 1, value);
        bool blank = would_glue(document, bytes, field);
        if (!piece(context, document.bytes.data() + copied, field.begin - copied) ||
            !piece(context, blank ? digits : digits + 1, blank ? 3 : 2))
            return false;
        copied = field.end;
    }
    // With nothing rewritten this hands out the whole document in one piece.
    return piece(context, document.bytes.data() + copied, document.bytes.size() - copied);
}

std::string write_map_text(const MapDocument& document, const MapBytes& bytes)
{
    std::string text;
    text.reserve(document.bytes.size() + 64);
    write_map_pieces(document, bytes, append_piece, &text);
    return text;
}

Failure check_read_back(std::string_view text, const MapDocument& document, const MapBytes& bytes)
{
    auto input = std::make_unique<TextInput>();
    TableFills read;
    attach_text_memory(*input, text.data(), text.size());
    if (!read_map_tables(*input, TablesRead::TimingAndFuel, read))
        return rows_missing(document, bytes, {read.timing.rows, read.fuel.rows});
    return compare_tables({read.timing.table, read.fuel.table}, document, bytes);
}

// saved is filled before the comparison, so use it only when no failure comes back. It must be
// another object than document, whose old fields and tables compare_tables still needs.
Failure read_back(std::string text, const MapDocument& document, const MapBytes& bytes, MapDocument& saved)
{
    RowsFound found;
    if (parse_map_document(std::move(text), saved, found).failed())
        return rows_missing(document, bytes, found);
    return compare_tables(saved.tables, document, bytes);
}
