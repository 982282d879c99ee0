// The lossless writer over a table of map files and edits: only the changed
// fields differ, the text reads back to the edited tables, and mapmerge of it
// changes exactly the edited bytes of the image.
#include "map_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "edit_operations.h"
#include "hex_scan.h"
#include "intel_hex.h"
#include "map_document.h"
#include "map_text_reading.h"
#include "test_support.h"
#include "text_input.h"

namespace {

// The mask makes a negative value print as its byte, -1 as FF, and keeps the result to the two
// digits text has room for.
std::string hex2(int value)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// count values from first on, each as form writes it, with sep between.
std::string row(int count, int first, const std::function<std::string(int)>& form = hex2, const char* sep = " ")
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += sep;
        // Neighbours lie 7 apart and wrap within a byte: row(3, 0xFE) gives FE 05 0C. So form
        // never gets more than 0xFF.
        text += form((first + 7 * i) & 0xFF);
    }
    return text;
}

std::string lower(int v)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02x", v);
    return text;
}

std::string prefixed(int v)
{
    return (v & 1 ? "0X" : "0x") + lower(v);
}

std::string one_digit(int v)
{
    return std::string(1, "0123456789abcdef"[v & 0xF]);
}

// An odd value gets a minus and an even one a plus, with the low digit after it: 0x24 gives +4 and
// 0x2B gives -B, which reads as -11.
std::string signed_digit(int v)
{
    return std::string(v & 1 ? "-" : "+") + "0123456789ABCDEF"[v & 0xF];
}

// text, then blanks up to width characters, then end.
std::string pad(const std::string& text, std::size_t width, const std::string& end = "")
{
    // Longer text is kept whole, and end does not count towards width: callers rely on it starting
    // exactly at that column.
    std::string padded = text;
    if (padded.size() < width)
        padded.append(width - padded.size(), ' ');
    padded += end;
    return padded;
}

std::string plain_rows(int timing_rows, int fuel_rows, const std::string& end = "\n")
{
    // Timing values run from 0x10 to 0x7F (0x10 + 13 + 7 x 14) and fuel values from 0x80 to 0xD0,
    // so no byte belongs to both tables. Fewer than 14 or 9 rows suit callers that append the last
    // rows themselves or want a refusal.
    return map_text({.timing = [](int r, int c) { return 0x10 + r + 7 * c; },
                     .fuel = [](int r, int c) { return 0x80 + 3 * r + 7 * c; },
                     .timing_rows = timing_rows,
                     .fuel_rows = fuel_rows,
                     .timing_heading = "Timing, degrees",
                     .fuel_heading = "Fuel map",
                     .blank_before_fuel = true,
                     .end = end});
}

std::string written_forms()
{
    // The order matters to the tests: timing row r takes forms[r % 5] and fuel row r takes
    // forms[(r + 2) % 5]. The glued rows all fall on hex2, since values run together can be told
    // apart only if each fills its two digits.
    const std::function<std::string(int)> forms[] = {hex2, lower, prefixed, one_digit, signed_digit};
    std::string text = "; every way a value may be written\n";
    // Rows 5 and 10 of the timing table and row 3 of the fuel table are glued pairs.
    for (int r = 0; r < 14; ++r)
        text += row(15, 0x20 + r, forms[r % 5], r % 5 ? " " : r ? "" : "  ") + "\n";
    for (int r = 0; r < 9; ++r)
        text += row(9, 0x90 + r, forms[(r + 2) % 5], r == 3 ? "" : r % 2 ? "\t" : "  ") + "\n";
    return text;
}

std::string notes_and_comments()
{
    std::string text = "A/F ratio and timing\r\n; 01 02 03 numbers in a note are no row\r\n";
    for (int r = 0; r < 14; ++r)
        text += "  " + row(15, r) + "   ; row " + std::to_string(r) + (r == 6 ? "\r\n\r\nDeg\r\n" : "\r\n");
    text += "Fuel\r\n";
    for (int r = 0; r < 9; ++r)
        text += row(9, 0xA0 + r) + " ;" + std::string(static_cast<std::size_t>(r), '*') + "\r\n";
    return text + "; the end\r\n";
}

// Every line but the last ends in LF or CR LF by turns; the last has no end.
std::string mixed_line_ends()
{
    std::string text;
    // n runs on through both tables, so the turns do not restart at the timing rows. The fuel rows
    // come first here, so the fields stand in another order than in most files.
    int n = 0;
    for (int r = 0; r < 9; ++r)
        text += row(9, 0x30 + r) + (n++ % 2 ? "\r\n" : "\n");
    for (int r = 0; r < 14; ++r)
        text += row(15, 0x50 + r) + (r == 13 ? "" : n++ % 2 ? "\r\n" : "\n");
    return text;
}

// No line ends at all: each row fills one 254-character piece.
std::string lone_cr_pieces()
{
    std::string text;
    // 15 values with blanks between them take 44 characters; pad fills up to 253 and the CR is the
    // 254th, so the next row starts exactly at the next piece.
    for (int r = 0; r < 14; ++r)
        text += pad(row(15, r), 253, "\r");
    for (int r = 0; r < 9; ++r)
        text += pad(row(9, 0x60 + r), 253, "\r");
    return text;
}

std::string with_ctrl_z_tail()
{
    // Complete tables stand on both sides of the first Ctrl-Z. Reading ends there, so the fields
    // must lie in the first copy, while the writer has to carry the second one over untouched.
    return crlf(plain_rows(14, 9)) + "\x1A" + crlf(plain_rows(14, 9)) + "\x1A\x1A tail\n";
}

// A 600-character note, and physical lines that each hold a timing row in their
// first piece of 254 characters and a fuel row in the rest.
std::string long_lines()
{
    // The note is cut into pieces of 254, 254 and 92 characters. Below, a row of 44 characters is
    // padded to 254, so what follows starts the second piece; rows 9 to 13 have no fuel row to
    // carry and get blanks.
    std::string text = std::string(600, '-') + "\n";
    for (int r = 0; r < 14; ++r)
        text += pad(row(15, 0x11 * r), 254, (r < 9 ? "   " + row(9, 0x70 + r) : std::string(40, ' ')) + "\n");
    return text;
}

// Timing rows beyond the fourteenth before the fuel rows, and more rows after
// the line that completes both tables.
std::string surplus_rows()
{
    std::string text;
    for (int r = 0; r < 16; ++r)
        text += row(15, 0xC0 + r) + (r >= 14 ? " ; surplus\n" : "\n");
    for (int r = 0; r < 9; ++r)
        text += row(9, 0x20 + r) + "\n";
    return text + row(9, 0x11) + "\n" + row(15, 0x22) + "\nnever read: 0x";
}

std::string outside_bytes()
{
    // The ninth fuel row is written in negative numbers, which the tables keep as negative and an
    // image gets as bytes: -1 as FF, -8 as F8 and -F as F1.
    std::string text = plain_rows(14, 8);
    return text + "-1 -2 -3 -4 -5 -6 -7 -8 -F\n";
}

std::string nul_in_rows()
{
    std::string text;
    for (int r = 0; r < 14; ++r)
        text += row(15, r) + std::string("\0 01 02 ", 8) + "\n";
    for (int r = 0; r < 9; ++r)
        text += row(9, r) + (r == 4 ? std::string(" \0 ", 3) + row(9, 0) : "") + "\n";
    return text;
}

struct MapFile {
    const char* name;
    std::string text;
};

// Three tests run over this table: the fields, the writer with each edit, and the comparison with
// mapmerge's reader at every cut. An entry has to hold both tables in full, since the first two
// stop at a file that fails to parse.
const MapFile map_files[] = {
    {"headings and blank lines", plain_rows(14, 9)},
    {"CR LF", crlf(plain_rows(14, 9))},
    {"notes and comments after rows", notes_and_comments()},
    {"0x, signed, glued, lower-case and one-digit values", written_forms()},
    {"LF and CR LF by turns, no last line end", mixed_line_ends()},
    {"lone CRs: pieces of 254 characters", lone_cr_pieces()},
    {"a Ctrl-Z and what follows", with_ctrl_z_tail()},
    {"rows in lines of more than 254 characters", long_lines()},
    {"surplus rows", surplus_rows()},
    {"values outside 00..FF", outside_bytes()},
    {"NUL bytes in rows", nul_in_rows()},
};

// An edit gives each cell its new byte from its current one.
struct Edit {
    const char* name;
    std::function<int(Cell, int)> value;
};

const Edit edits[] = {
    {"nothing", [](Cell, int v) { return v; }},
    {"corners of both tables",
     [](Cell c, int v) {
         // XOR with a nonzero number always gives a different byte, 0x10 becoming 0x4A, so all
         // eight corners are sure to change.
         bool corner = (c.row == 0 || c.row == table_rows(c.table) - 1)
             && (c.column == 0 || c.column == table_columns(c.table) - 1);
         return corner ? v ^ 0x5A : v;
     }},
    {"a whole fuel row to FF", [](Cell c, int v) { return c.table == MapTable::Fuel && c.row == 4 ? 0xFF : v; }},
    {"every cell plus one, clamped", [](Cell, int v) { return std::min(v + 1, 0xFF); }},
    {"every cell to 00", [](Cell, int) { return 0; }},
};

// The new text is the old one with each changed field replaced by two digits.
void expect_only_changed_fields_differ(const MapDocument& document, const MapBytes& bytes, const std::string& text)
{
    // Changed is judged by the image byte, not by the spelling: a cell written -1 whose byte is
    // still FF is not changed, and its field must stay as it is.
    std::vector<Cell> changed;
    for_every_cell([&](Cell c) {
        if (bytes.get(c) != image_byte(document.tables.value(c)))
            changed.push_back(c);
    });
    // The walk below moves forward through the text, so the cells have to be in text order,
    // whichever table the file puts first. Out of order, field.begin - old_at would wrap around,
    // as both are unsigned.
    std::sort(changed.begin(), changed.end(),
              [&](Cell a, Cell b) { return document.field(a).begin < document.field(b).begin; });
    // Two positions, as the texts drift apart when a field is not two characters long. After 0x1A
    // at 10 to 14 is replaced, old_at is 14 and new_at is 12.
    std::size_t old_at = 0;
    std::size_t new_at = 0;
    for (Cell c : changed) {
        ByteRange field = document.field(c);
        std::size_t kept = field.begin - old_at;
        // Stops this function at the first mismatch, since later positions would mean nothing.
        // Fields that were not edited lie within these kept stretches and are compared here too.
        ASSERT_EQ(text.compare(new_at, kept, document.bytes, old_at, kept), 0) << "bytes before " << field.begin;
        EXPECT_EQ(text.substr(new_at + kept, 2), hex2(bytes.get(c)));
        old_at = field.end;
        new_at += kept + 2;
    }
    EXPECT_EQ(text.substr(new_at), document.bytes.substr(old_at)) << "bytes after the last field";
}

EpromImage merged(const ScratchDir& dir, const std::string& text)
{
    // A hex file of nothing but its end record, so that what differs between two merged images
    // comes from the map text alone.
    std::string hex = dir.file("empty.hex", ":00000001FF\r\n");
    ProgramRun run = run_program(MAPMERGE_PATH, {hex, dir.file("map.txt", text)});
    EXPECT_EQ(run.status, 0) << run.err;
    auto input = std::make_unique<TextInput>();
    attach_text_memory(*input, run.out.data(), run.out.size());
    EpromImage image;
    EXPECT_FALSE(try_load_intel_hex(*input, image).failed());
    return image;
}

}

TEST(MapDocument, FieldsHoldTheValuesAsWritten)
{
    for (const MapFile& file : map_files) {
        SCOPED_TRACE(file.name);
        MapDocument document;
        ASSERT_FALSE(parse_map_document(file.text, document).failed());
        EXPECT_EQ(document.bytes, file.text);
        std::set<std::size_t> begins;
        for_every_cell([&](Cell c) {
            std::string_view written = document.field_text(c);
            ASSERT_FALSE(written.empty());
            HexField field = scan_hex_field(written, 0, 2);
            EXPECT_EQ(field.value, document.tables.value(c));
            EXPECT_EQ(field.next, written.size()) << "the field is the value's characters alone";
            EXPECT_TRUE(begins.insert(document.field(c).begin).second) << "two cells in one field";
        });
    }
}

TEST(MapDocument, FieldsOfTheWrittenForms)
{
    MapDocument document;
    ASSERT_FALSE(parse_map_document(written_forms(), document).failed());
    // Timing row 2 starts at 0x22, so its column 1 is 0x29, odd and therefore written 0X. In the
    // same way row 4 starts at 0x24 and its column 1 is 0x2B, written -B.
    EXPECT_EQ(document.field_text({MapTable::Timing, 2, 1}), "0X29");
    EXPECT_EQ(document.field_text({MapTable::Timing, 3, 0}), "3");
    EXPECT_EQ(document.field_text({MapTable::Timing, 4, 0}), "+4");
    EXPECT_EQ(document.field_text({MapTable::Timing, 4, 1}), "-B");
    EXPECT_EQ(document.tables.timing[4][1], -0xB);
    EXPECT_EQ(document.field_text({MapTable::Timing, 1, 0}), "21");
    EXPECT_EQ(document.field_text({MapTable::Fuel, 0, 0}), "0x90");
    EXPECT_EQ(document.field_text({MapTable::Timing, 5, 1}), "2C");
    EXPECT_EQ(document.field({MapTable::Timing, 5, 1}).begin, document.field({MapTable::Timing, 5, 0}).end);
}

TEST(MapWriter, KeepsEveryOtherByteAndReadsBackAsEdited)
{
    for (const MapFile& file : map_files) {
        MapDocument document;
        ASSERT_FALSE(parse_map_document(file.text, document).failed()) << file.name;
        ScratchDir dir;
        EpromImage before = merged(dir, file.text);
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(file.name) + ", " + edit.name);
            MapBytes bytes = bytes_of(document.tables);
            for_every_cell([&](Cell c) { bytes.set(c, static_cast<std::uint8_t>(edit.value(c, bytes.get(c)))); });

            std::string text = write_map_text(document, bytes);
            expect_only_changed_fields_differ(document, bytes, text);
            Failure check = check_read_back(text, document, bytes);
            EXPECT_FALSE(check.failed()) << check.message;

            // mapmerge changes the edited bytes and their three mirrors, no other.
            EpromImage after = merged(dir, text);
            std::set<std::size_t> changed;
            for_every_cell([&](Cell c) {
                // For timing row 6, column 7 at 0x0C7B this adds 0x0C7B, 0x087B, 0x047B and
                // 0x007B. Cells given the byte they had are left out, as happens to FF under the
                // clamped edit.
                if (bytes.get(c) != image_byte(document.tables.value(c)))
                    for (std::size_t quarter = 0; quarter < 4; ++quarter)
                        changed.insert(cell_address(c) - quarter * QUARTER_BYTES);
                EXPECT_EQ(after.bytes[cell_address(c)], bytes.get(c));
            });
            // Compares both ways at each address: an edited byte that stayed the same fails just
            // as a stray change does.
            for (std::size_t a = 0; a < EPROM_BYTES; ++a)
                EXPECT_EQ(after.bytes[a] != before.bytes[a], changed.count(a) == 1) << "address " << a;
        }
    }
}

TEST(MapWriter, UnchangedBytesLeaveTheTextAsItWas)
{
    // A -1 set to FF, or a 0x0a to 0A, is the byte the file already gives.
    MapDocument document;
    ASSERT_FALSE(parse_map_document(outside_bytes() + written_forms(), document).failed());
    // bytes_of turns -1 into FF, the same byte image_byte gives for it, so no cell counts as
    // changed and the minus signs stay in the text.
    EXPECT_EQ(write_map_text(document, bytes_of(document.tables)), document.bytes);
}

TEST(MapWriter, RefusesTextThatWouldReadOtherwiseNamingTheEditedCell)
{
    // Each case has a line tuned to the cut at 254 characters. In the first, 0X05 shrinks to AA,
    // the next row moves two places left and its 11 falls into the first piece, leaving pieces of
    // 10 and 8 values. In the second, 225 blanks and 29 characters make 254; 6 growing to 16
    // pushes the fifteenth value out. In the third, 88 ends at the cut and one more character
    // splits it: the row still has nine values, but the last reads 08.
    const struct {
        const char* name;
        std::string text;
        Cell cell;
        std::uint8_t value;
        const char* message;
    } cases[] = {
        {"a shorter 0x value moves the cut of a long line",
         plain_rows(14, 7) + pad(row(9, 0x05, prefixed), 254, row(9, 0x11) + "\n"), {MapTable::Fuel, 7, 0}, 0xAA,
         "Could not save: the new value of fuel row 7, column 0 changes the length of a line of over 254 "
         "characters, so the new text would hold 7 of the 9 fuel rows; shorten that line to 254 characters or fewer"},
        {"a longer one-digit value moves it", plain_rows(13, 9) + std::string(225, ' ') + row(15, 1, one_digit) + "\n",
         {MapTable::Timing, 13, 3}, 0x16,
         "Could not save: the new value of timing row 13, column 3 changes the length of a line of over 254 "
         "characters, so the new text would hold 13 of the 14 timing rows; shorten that line to 254 characters or "
         "fewer"},
        {"a longer value pushes the line's last value across the cut",
         plain_rows(14, 8) + pad("5 11 22 33 44 55 66 77", 252, "88\n"), {MapTable::Fuel, 8, 0}, 0x03,
         "Could not save: the new value of fuel row 8, column 0 would make fuel row 8, column 8 read 08 instead of "
         "88; shorten that line to 254 characters or fewer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument document;
        ASSERT_FALSE(parse_map_document(c.text, document).failed());
        MapBytes bytes = bytes_of(document.tables);
        bytes.set(c.cell, c.value);
        Failure check = check_read_back(write_map_text(document, bytes), document, bytes);
        EXPECT_TRUE(check.failed());
        EXPECT_EQ(check.message, c.message);
        MapDocument saved;
        EXPECT_EQ(read_back(write_map_text(document, bytes), document, bytes, saved).message, c.message)
            << "the save's own check says the same";
    }
}

// Where a rewritten value would join the one before it, one blank goes
// before it: the only byte that changes outside the fields.
TEST(MapWriter, ABlankKeepsARewrittenValueFromJoiningItsNeighbour)
{
    // A value takes at most two places, and a sign uses one of them. After 5 a place is free, so
    // FC straight behind it would read as 5F and C; after -1 or 01 none is free, so 44 and EE need
    // no blank.
    const struct {
        const char* name;
        std::string row;   // fuel row 8 as written
        int column;        // the cell set
        std::uint8_t value;
        std::string after; // the row written
    } cases[] = {
        {"a signed value after one digit", "5-3 01 02 03 04 05 06 07", 1, 0xFC, "5 FC 01 02 03 04 05 06 07"},
        {"a signed value after a one-digit 0x value", "0x5-3 01 02 03 04 05 06 07", 1, 0xFC,
         "0x5 FC 01 02 03 04 05 06 07"},
        {"both halves rewritten: the first fills its room", "5-3 01 02 03 04 05 06 07", -1, 0xAB,
         "AB-3 01 02 03 04 05 06 07"},
        {"a glued pair of two digits stays glued", "0102 03 04 05 06 07 08 09", 1, 0xEE, "01EE 03 04 05 06 07 08 09"},
        {"a signed value after a signed one", "-1-3 01 02 03 04 05 06 07", 1, 0x44, "-144 01 02 03 04 05 06 07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument document;
        ASSERT_FALSE(parse_map_document(plain_rows(14, 8) + c.row + "\n", document).failed());
        MapBytes bytes = bytes_of(document.tables);
        // Column -1 sets column 0 and leaves -3 as written: AB fills both places, so no blank is
        // needed before the minus.
        if (c.column < 0)
            bytes.set({MapTable::Fuel, 8, 0}, c.value);
        else
            bytes.set({MapTable::Fuel, 8, c.column}, c.value);
        std::string text = write_map_text(document, bytes);
        EXPECT_EQ(text, plain_rows(14, 8) + c.after + "\n");
        MapDocument saved;
        Failure error = read_back(text, document, bytes, saved);
        EXPECT_FALSE(error.failed()) << error.message;
        EXPECT_EQ(saved.tables, tables_with(bytes, document.tables));
    }
}

TEST(MapDocument, RefusesWhatMapmergeRefuses)
{
    const std::string incomplete[] = {
        "", plain_rows(13, 9), plain_rows(14, 8), "\x1A" + plain_rows(14, 9),
        crlf(plain_rows(14, 8)) + "\x1A" + row(9, 0) + "\r\n", plain_rows(14, 8) + row(10, 0) + "\n",
    };
    for (const std::string& text : incomplete) {
        MapDocument document;
        Failure error = parse_map_document(text, document);
        EXPECT_EQ(error.code, 23);
        EXPECT_EQ(error.message, "Could not locate all timing and fuel data in text file");
        EXPECT_FALSE(error.host_error);
    }
}

// The document's rows are the ones mapmerge's loop stores, and each cell's
// field holds its value: for the files above, the map readers' fuzz seeds, and
// lines one value off a row, and every beginning of each (a cut in a row, a
// value or a CR LF).
TEST(MapDocument, ReadsTheRowsMapmergeReads)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const MapFile& file : map_files)
        files.emplace_back(file.name, file.text);
    std::string near_rows;
    // Around every true row stand lines with the same first value and one value more or less;
    // taking one of them as a row would crowd out the rows after it.
    for (int r = 0; r < 14; ++r)
        near_rows += row(16, r) + "\n" + row(14, r) + "\n" + row(15, r) + "\n" + (r < 9 ? row(10, r) + "\n" + row(9, r) + "\n" : "");
    files.emplace_back("lines of one value more or less than a row", near_rows);
    for (const char* seeds : {"map_editing", "map_reading", "map_source"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(FUZZ_CORPUS_DIR) + "/" + seeds))
            files.emplace_back(entry.path().string(), read_file(entry.path().string()));
    }
    auto input = std::make_unique<TextInput>();
    for (const auto& [name, whole] : files) {
        SCOPED_TRACE(name);
        // Runs up to and including whole.size(), so the uncut file is checked too. The work grows
        // with the square of a file's length, which matters when adding long files.
        for (std::size_t size = 0; size <= whole.size(); ++size) {
            std::string text = whole.substr(0, size);
            TableFills merged;
            attach_text_memory(*input, text.data(), text.size());
            bool complete = read_map_tables(*input, TablesRead::TimingAndFuel, merged);
            MapDocument document;
            ASSERT_EQ(!parse_map_document(text, document).failed(), complete) << "cut after " << size << " bytes";
            if (!complete)
                continue;
            ASSERT_EQ(document.tables.timing, merged.timing.table) << "cut after " << size << " bytes";
            ASSERT_EQ(document.tables.fuel, merged.fuel.table) << "cut after " << size << " bytes";
            for_every_cell([&](Cell c) {
                std::string_view written = document.field_text(c);
                HexField field = scan_hex_field(written, 0, 2);
                ASSERT_EQ(field.value, document.tables.value(c)) << "cut after " << size << " bytes";
                ASSERT_EQ(field.next, written.size()) << "cut after " << size << " bytes";
            });
        }
    }
}
