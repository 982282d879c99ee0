// The text of a comparison.
#include "diff_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <string>

#include "hex_format.h"
#include "unit_text.h"

namespace {

// Ranges this short show their bytes: a checksum or a patched instruction.
constexpr std::size_t SHOWN_RANGE_BYTES = 8;
// Breakpoints longer than this are shortened in the grid's headers.
constexpr int MAX_HEADER_WIDTH = 6;

// Text leaves the line open, so a row can be put together from several calls; line and end_line
// close it with CR LF. The results of the stdio calls are not looked at here: the stream keeps its
// error mark, and write_diff_report asks for it once at the end.
struct Report {
    std::FILE* out;

    // The attribute counts the hidden this as argument 1, so the format is argument 2 and its
    // values start at 3.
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

// The comparison works on bytes, so a cell whose value is not the byte it was compared as is named
// here with both; otherwise the grid would show a number the reader can't find in the file.
void odd_value_notes(Report& report, char side, const OddValues& odd)
{
    for (const CellValue& cell : odd.list())
        report.line("Note: %c's row %d, column %d holds %s, compared as %s, the byte an image gets.", side,
                    cell.row, cell.column, signed_hex_text(cell.value).c_str(), hex_text(image_byte(cell.value)).c_str());
}

// The labels of an axis: its breakpoints in full up to MAX_HEADER_WIDTH,
// else shortened; the indexes without breakpoints.
AxisLabels header_labels(const AxisDefinition& axis, int count)
{
    // Indexes count from 0, like the row and column numbers in the change lines, so both can be
    // matched by eye.
    if (!axis.has_breakpoints()) {
        AxisLabels labels;
        for (int i = 0; i < count; ++i)
            labels.texts.push_back(std::to_string(i));
        return labels;
    }
    // The width starts at 2, the room a cell's byte takes, and grows to the longest breakpoint.
    // Texts of 3 and 5 characters give 5, while one of 8 is held to 6 and axis_labels has to fit
    // the labels into that.
    int width = 2;
    for (double value : axis.values)
        width = std::max(width, static_cast<int>(breakpoint_text(value).size()));
    return axis_labels(axis, std::min(width, MAX_HEADER_WIDTH));
}

// Never less than 2, because grid pads a cell by this width less 2. With a width of 1 printf would
// get -1, take it as left-justified in 1 column, and push the cells out from under their headers.
int label_width(const AxisLabels& labels)
{
    int width = 2;
    for (const std::string& text : labels.texts)
        width = std::max(width, static_cast<int>(text.size()));
    return width;
}

// "Manifold pressure (kPa)", "rows" for an axis without a name.
std::string axis_title(const AxisDefinition& axis, const AxisLabels& labels, const char* fallback)
{
    // The unit is worked out with the factor of these very labels, so the caller must pass the
    // ones the grid prints; others could put the wrong unit beside the numbers.
    std::string unit = factor_unit(axis.unit, labels.factor);
    std::string name = axis.name.empty() ? fallback : axis.name;
    return unit.empty() ? name : name + " (" + unit + ")";
}

// B's byte in each cell that differs and ".." in the others, the labels as
// headers: the indexes, or the breakpoints where the table is defined.
template <typename Fill>
void grid(Report& report, const TableComparison<Fill>& table, const AxisLabels& row_labels,
          const AxisLabels& column_labels)
{
    constexpr int rows = TableComparison<Fill>::rows;
    constexpr int columns = table_columns(Fill::id);
    int row_width = label_width(row_labels), column_width = label_width(column_labels);
    // One more than the row labels' width, to match the space that follows the label at the start
    // of each row.
    report.text("%*s", row_width + 1, "");
    for (const std::string& text : column_labels.texts)
        report.text(" %*s", column_width, text.c_str());
    report.end_line();
    // One pointer walks the changes while the loops walk the cells, so the list must be sorted by
    // row and then by column. An entry out of that order would never be met, and it and those
    // after it would show as "..".
    const CellChange* next = table.changes.list().data();
    const CellChange* end = next + table.changes.count;
    for (int r = 0; r < rows; ++r) {
        report.text("%*s ", row_width, row_labels.texts[static_cast<std::size_t>(r)].c_str());
        for (int c = 0; c < columns; ++c) {
            // The test against end comes first, since next may not be read once the last change is
            // printed.
            if (next != end && next->row == r && next->column == c)
                report.text(" %*s%s", column_width - 2, "", hex_text((next++)->b).c_str());
            else
                report.text(" %*s..", column_width - 2, "");
        }
        report.end_line();
    }
}

// Each line; with the table defined, the cell's breakpoints and the change in units after it.
void change_lines(Report& report, const TableChanges& changes, const TableDefinition& definition)
{
    report.line(definition.given ? "row column address  A  B  B-A  in units" : "row column address  A  B  B-A");
    // The sign is printed apart from the hex digits, so hex_text gets the magnitude. From 20 to 1D
    // in hex the difference is -3, shown as -03 and then again as -3 in decimal.
    for (const CellChange& cell : changes.list()) {
        int difference = cell.difference();
        report.text("%3d %6d  %s %s %s  %c%s %+4d", cell.row, cell.column, hex_address_text(cell.address).c_str(),
                    hex_text(cell.a).c_str(), hex_text(cell.b).c_str(), difference < 0 ? '-' : '+',
                    hex_text(static_cast<unsigned>(std::abs(difference))).c_str(), difference);
        if (definition.given)
            report.text("  %s, %s: %s", axis_place_text(definition.columns, cell.column, "column").c_str(),
                        axis_place_text(definition.rows, cell.row, "row").c_str(),
                        change_in_units(definition, cell.a, cell.b).c_str());
        report.end_line();
    }
}

// The heading comes in each case; what follows depends on the outcome. A table that wasn't
// compared ends after one line, one without differences after its notes, and only a table with
// changes goes on to the grid and the list.
template <typename Fill>
void table_section(Report& report, const TableComparison<Fill>& table, const TableDefinition& definition)
{
    constexpr int rows = TableComparison<Fill>::rows;
    constexpr int columns = table_columns(Fill::id);
    // "Timing table (Ignition advance)" where the definition names it.
    std::string heading = std::string(table_title(Fill::id)) + " table";
    if (!definition.name.empty())
        heading += " (" + definition.name + ")";
    if (!table.compared()) {
        // A file counts as holding the table only with its full number of rows. If A is complete
        // and B has 3 rows, the line reads "only in A" and gives B's 3 rows, so a cut-off table
        // can be told from an absent one.
        bool in_a = table.rows_a == rows, in_b = table.rows_b == rows;
        if (!in_a && !in_b)
            report.line("%s: not compared, in neither file (A holds %d of its %d rows, B %d)", heading.c_str(),
                        table.rows_a, rows, table.rows_b);
        else
            report.line("%s: not compared, only in %c (%c holds %d of its %d rows)", heading.c_str(), in_a ? 'A' : 'B',
                        in_a ? 'B' : 'A', in_a ? table.rows_b : table.rows_a, rows);
        return;
    }
    if (table.changes.count == 0)
        report.line("%s: no differences", heading.c_str());
    else
        report.line("%s: %d of %d cells %s", heading.c_str(), table.changes.count, table.cells,
                    plural(table.changes.count, "differs", "differ"));
    // The notes come before the return for equal tables: a value that was compared as another byte
    // is worth knowing even when no cell differs.
    odd_value_notes(report, 'A', table.odd_a);
    odd_value_notes(report, 'B', table.odd_b);
    if (table.changes.count == 0)
        return;
    // Made once and used for both the title line and the grid, so the unit in the title and the
    // numbers in the headers share one factor.
    AxisLabels row_labels = header_labels(definition.rows, rows);
    AxisLabels column_labels = header_labels(definition.columns, columns);
    if (definition.given)
        report.line("Rows: %s; columns: %s", axis_title(definition.rows, row_labels, "row").c_str(),
                    axis_title(definition.columns, column_labels, "column").c_str());
    grid(report, table, row_labels, column_labels);
    change_lines(report, table.changes, definition);
}

void quarters_line(Report& report, char side, bool differ)
{
    if (differ)
        report.line("Image %c: the lower three quarters differ from the top quarter.", side);
    else
        report.line("Image %c: the lower three quarters are copies of the top quarter, as after a merge.", side);
}

// The form for a single byte is padded to the width of the form for a range, as long as an address
// takes four characters, so the counts stand under each other.
void range_line(Report& report, const EpromImage& a, const EpromImage& b, const AddressRange& range)
{
    if (range.size() == 1)
        report.text("%s         1 byte ", hex_address_text(unsigned(range.first)).c_str());
    else
        report.text("%s-%s %4u bytes", hex_address_text(unsigned(range.first)).c_str(),
                    hex_address_text(unsigned(range.last)).c_str(), static_cast<unsigned>(range.size()));
    if (range.size() <= SHOWN_RANGE_BYTES) {
        report.text("  A:");
        // The range's last address belongs to it, hence <= here and in B's loop.
        for (std::size_t at = range.first; at <= range.last; ++at)
            report.text(" %s", hex_text(a.bytes[at]).c_str());
        report.text("  B:");
        for (std::size_t at = range.first; at <= range.last; ++at)
            report.text(" %s", hex_text(b.bytes[at]).c_str());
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
    // The sizes are added up for the summary: ranges of 1, 8 and 3 bytes are reported as 12 bytes
    // in 3 ranges.
    unsigned bytes = 0;
    for (const AddressRange& range : ranges.list())
        bytes += static_cast<unsigned>(range.size());
    report.line("Outside the tables: %u %s in %d %s", bytes, bytes == 1 ? "byte differs" : "bytes differ", ranges.count,
                plural(ranges.count, "range", "ranges"));
    for (const AddressRange& range : ranges.list())
        range_line(report, a, b, range);
}

}

// The caller must have filled the comparison from these same two sources, because range_line reads
// the bytes it shows from their images. The image section appears only when comparison.images is
// set.
bool write_diff_report(const MapSource& a, const MapSource& b, const MapComparison& comparison,
                       const MapDefinition& definition, std::FILE* out)
{
    Report report {out};
    table_section(report, comparison.timing, definition.timing);
    report.end_line();
    table_section(report, comparison.fuel, definition.fuel);
    if (comparison.images) {
        report.end_line();
        image_section(report, comparison, a.image, b.image);
    }
    // Only failures the stream has already met show here. Text still in its buffer can fail later,
    // so the caller has to flush and check that too.
    return !std::ferror(out);
}
