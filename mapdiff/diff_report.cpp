// The text of a comparison.
#include "diff_report.h"

#include <cstdarg>
#include <cstdlib>
#include <optional>

namespace {

// Ranges this short show their bytes: a checksum or a patched instruction.
constexpr std::size_t SHOWN_RANGE_BYTES = 8;

struct Report {
    std::FILE* out;

    [[gnu::format(printf, 2, 3)]] void text(const char* format, ...)
    {
        std::va_list args;
        va_start(args, format);
        std::vfprintf(out, format, args);
        va_end(args);
    }

    [[gnu::format(printf, 2, 3)]] void line(const char* format, ...)
    {
        std::va_list args;
        va_start(args, format);
        std::vfprintf(out, format, args);
        va_end(args);
        std::fputs("\r\n", out);
    }

    void end_line() { std::fputs("\r\n", out); }
};

const char* plural(int count, const char* one, const char* many)
{
    return count == 1 ? one : many;
}

void odd_value_notes(Report& report, char side, const OddValues& odd)
{
    for (const CellValue& cell : odd.list())
        report.line("Note: %c's row %d, column %d holds -%02X, compared as %02X, the byte an image gets.", side,
                    cell.row, cell.column, -cell.value, image_byte(cell.value));
}

template <typename Fill>
void grid(Report& report, const TableComparison<Fill>& table, int columns)
{
    constexpr int rows = TableComparison<Fill>::rows;
    report.text("   ");
    for (int c = 0; c < columns; ++c)
        report.text(" %2d", c);
    report.end_line();
    const CellChange* next = table.changes.list().data();
    const CellChange* end = next + table.changes.count;
    for (int r = 0; r < rows; ++r) {
        report.text("%2d ", r);
        for (int c = 0; c < columns; ++c) {
            if (next != end && next->row == r && next->column == c)
                report.text(" %02X", (next++)->b);
            else
                report.text(" ..");
        }
        report.end_line();
    }
}

void change_lines(Report& report, const TableChanges& changes)
{
    report.line("row column address  A  B  B-A");
    for (const CellChange& cell : changes.list()) {
        int difference = cell.difference();
        report.line("%3d %6d  0x%04X %02X %02X  %c%02X %+4d", cell.row, cell.column, cell.address, cell.a, cell.b,
                    difference < 0 ? '-' : '+', std::abs(difference), difference);
    }
}

template <typename Fill>
void table_section(Report& report, const char* name, const TableComparison<Fill>& table, int columns)
{
    constexpr int rows = TableComparison<Fill>::rows;
    if (!table.compared()) {
        bool in_a = table.rows_a == rows, in_b = table.rows_b == rows;
        if (!in_a && !in_b)
            report.line("%s table: not compared, in neither file (A holds %d of its %d rows, B %d)", name,
                        table.rows_a, rows, table.rows_b);
        else
            report.line("%s table: not compared, only in %c (%c holds %d of its %d rows)", name, in_a ? 'A' : 'B',
                        in_a ? 'B' : 'A', in_a ? table.rows_b : table.rows_a, rows);
        return;
    }
    if (table.changes.count == 0)
        report.line("%s table: no differences", name);
    else
        report.line("%s table: %d of %d cells %s", name, table.changes.count, table.cells,
                    plural(table.changes.count, "differs", "differ"));
    odd_value_notes(report, 'A', table.odd_a);
    odd_value_notes(report, 'B', table.odd_b);
    if (table.changes.count == 0)
        return;
    grid(report, table, columns);
    change_lines(report, table.changes);
}

void quarters_line(Report& report, char side, bool differ)
{
    if (differ)
        report.line("Image %c: the lower three quarters differ from the top quarter.", side);
    else
        report.line("Image %c: the lower three quarters are copies of the top quarter, as after a merge.", side);
}

void range_line(Report& report, const EpromImage& a, const EpromImage& b, const AddressRange& range)
{
    if (range.size() == 1)
        report.text("0x%04X         1 byte ", range.first);
    else
        report.text("0x%04X-0x%04X %4u bytes", range.first, range.last, static_cast<unsigned>(range.size()));
    if (range.size() <= SHOWN_RANGE_BYTES) {
        report.text("  A:");
        for (std::size_t at = range.first; at <= range.last; ++at)
            report.text(" %02X", a.bytes[at]);
        report.text("  B:");
        for (std::size_t at = range.first; at <= range.last; ++at)
            report.text(" %02X", b.bytes[at]);
    }
    // Two merged images differ there wherever their tables do.
    if (std::optional<MapTable> copy = table_copy_holding(range))
        report.text("  in the copy of the %s table", table_name(*copy));
    report.end_line();
}

void image_section(Report& report, const MapComparison& comparison, const EpromImage& a, const EpromImage& b)
{
    quarters_line(report, 'A', comparison.lower_quarters_differ_a);
    quarters_line(report, 'B', comparison.lower_quarters_differ_b);
    const AddressRanges& ranges = comparison.outside_tables;
    if (ranges.count == 0) {
        report.line("Outside the tables: no differences");
        return;
    }
    unsigned bytes = 0;
    for (const AddressRange& range : ranges.list())
        bytes += static_cast<unsigned>(range.size());
    report.line("Outside the tables: %u %s in %d %s", bytes, bytes == 1 ? "byte differs" : "bytes differ", ranges.count,
                plural(ranges.count, "range", "ranges"));
    for (const AddressRange& range : ranges.list())
        range_line(report, a, b, range);
}

}

bool write_diff_report(const MapSource& a, const MapSource& b, const MapComparison& comparison, std::FILE* out)
{
    Report report {out};
    table_section(report, "Timing", comparison.timing, TIMING_COLUMNS);
    report.end_line();
    table_section(report, "Fuel", comparison.fuel, FUEL_COLUMNS);
    if (comparison.images) {
        report.end_line();
        image_section(report, comparison, a.image, b.image);
    }
    return !std::ferror(out);
}
