// Numbers written from thousandths, so rounding is decimal and exact.
#include "unit_text.h"

#include <cmath>
#include <cstdlib>

namespace {

// Turns doubles into short decimal text by way of whole thousandths: thousandths() rounds once,
// then decimal_text() works in integers only, so binary noise never reaches the digits. Table
// values take their number of decimals from unit_decimals(), while breakpoints start from three.
// axis_labels() looks for one form that suits all labels of an axis and falls back on
// short_breakpoint_text() for each alone. Decimals index this array of powers, so they must stay
// from 0 to 3.
constexpr long long POWERS[] = {1, 10, 100, 1000};

// n / divisor rounded half away from zero.
long long divide_rounded(long long n, long long divisor)
{
    long long half = divisor / 2;
    // Integer division cuts toward zero, so a negative n is negated, rounded and negated back:
    // 12500 / 1000 gives 13 and -12500 / 1000 gives -13.
    return n >= 0 ? (n + half) / divisor : -((-n + half) / divisor);
}

// Definitions keep numbers within 1e9 and bytes x scale within 1e9 more, so
// thousandths fit a long long with room to spare.
long long thousandths(double value)
{
    return std::llround(value * 1000);
}

// thousandths rounded to decimals, written without trailing zeros.
std::string decimal_text(long long thousandths_value, int decimals)
{
    // 15500 thousandths with 2 decimals become 1550 hundredths, which split into 15 and "50" and
    // end as "15.5" once the trailing zero is gone.
    long long rounded = divide_rounded(thousandths_value, POWERS[3 - decimals]);
    // Returns before the sign is looked at: -4 thousandths with 2 decimals round to 0 and are
    // written "0", not "-0".
    if (rounded == 0)
        return "0";
    std::string text = rounded < 0 ? "-" : "";
    unsigned long long magnitude = static_cast<unsigned long long>(std::llabs(rounded));
    unsigned long long unit = static_cast<unsigned long long>(POWERS[decimals]);
    text += std::to_string(magnitude / unit);
    // Adding unit keeps the leading zeros of the fraction: for 1.05, 5 + 100 is "105", and without
    // its first digit "05". With 0 decimals nothing is left.
    std::string fraction = std::to_string(magnitude % unit + unit).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    return text;
}

int text_width(const std::string& text)
{
    return static_cast<int>(text.size());
}

// "0.25" as ".25", "-0.25" as "-.25".
std::string without_leading_zero(std::string text)
{
    std::size_t at = text[0] == '-' ? 1 : 0;
    // Only a zero followed by a point is dropped, so a plain "0" stays.
    if (text.compare(at, 2, "0.") == 0)
        text.erase(at, 1);
    return text;
}

}

int unit_decimals(const TableDefinition& table)
{
    for (int decimals = 0; decimals < 3; ++decimals) {
        double unit = static_cast<double>(POWERS[decimals]);
        double scale = table.scale * unit;
        double offset = table.offset * unit;
        // Scale and offset must both be whole at this power of ten. The tolerance is needed
        // because 0.29 * 100, for one, is not exactly 29 in binary.
        if (std::fabs(scale - std::round(scale)) < 1e-6 && std::fabs(offset - std::round(offset)) < 1e-6)
            return decimals;
    }
    return 3;
}

std::string units_text(double value, int decimals)
{
    return decimal_text(thousandths(value), decimals);
}

std::string value_text(const TableDefinition& table, std::uint8_t byte)
{
    return units_text(byte * table.scale + table.offset, unit_decimals(table));
}

std::string breakpoint_text(double value)
{
    return decimal_text(thousandths(value), 3);
}

std::string short_breakpoint_text(double value, int width)
{
    long long n = thousandths(value);
    std::string text = decimal_text(n, 3);
    if (text_width(text) <= width)
        return text;
    // 1000 * 1000 thousandths, so this branch takes values from 1000 up in size, of either sign.
    if (std::llabs(n) >= 1000 * 1000) {
        // Now n counts thousandths of a thousand: 7650 has n = 7650000, which gives 7650 here and
        // then "7.65k", "7.7k" or "8k".
        long long thousands = divide_rounded(n, 1000);
        for (int decimals = 2; decimals >= 0; --decimals) {
            text = decimal_text(thousands, decimals) + "k";
            if (text_width(text) <= width)
                break;
        }
        return text;
    }
    // Starts at 3 decimals again because the first pass already gains a character by dropping the
    // zero. If nothing fits, the text with 0 decimals remains.
    for (int decimals = 3; decimals >= 0; --decimals) {
        text = without_leading_zero(decimal_text(n, decimals));
        if (text_width(text) <= width)
            break;
    }
    return text;
}

// Each breakpoint without the zero before its point (.25) or with fewer decimals (12.5 as 13), where that makes all fit and keeps neighbours apart.
static bool fewer_decimals(const AxisDefinition& axis, int width, AxisLabels& labels)
{
    for (int decimals = 3; decimals >= 0; --decimals) {
        labels.texts.clear();
        bool fits = true;
        for (double value : axis.values) {
            std::string text = decimal_text(thousandths(value), decimals);
            labels.texts.push_back(text_width(text) <= width ? text : without_leading_zero(text));
            fits = fits && text_width(labels.texts.back()) <= width;
        }
        // Only neighbours are compared, which is enough as breakpoints rise or fall strictly. 12.1
        // and 12.4 both become "12" without decimals, so that pass fails.
        for (std::size_t i = 1; fits && i < labels.texts.size(); ++i)
            fits = labels.texts[i] != labels.texts[i - 1];
        if (fits)
            return true;
    }
    return false;
}

// Tries full text, then fewer decimals, then growing factors, and returns the first form that fits
// with neighbours distinct. An axis without breakpoints gives no labels and factor 1.
AxisLabels axis_labels(const AxisDefinition& axis, int width)
{
    AxisLabels labels;
    for (long factor = 1; factor <= 1000000000L; factor *= 10) {
        labels.texts.clear();
        labels.factor = factor;
        bool fits = true;
        for (double value : axis.values) {
            long long n = thousandths(value);
            // With factor 100, 4100 has n = 4100000, which becomes 41000 and is written "41".
            std::string text = factor == 1 ? decimal_text(n, 3) : decimal_text(divide_rounded(n, factor), 0);
            fits = fits && text_width(text) <= width;
            labels.texts.push_back(text);
        }
        // A factor that makes two neighbours one label tells less than shortening each.
        for (std::size_t i = 1; fits && i < labels.texts.size(); ++i)
            fits = labels.texts[i] != labels.texts[i - 1];
        if (fits)
            return labels;
        // Tried only before the first real factor. When it fails it leaves its last attempt in
        // labels.texts, which the next pass clears.
        if (factor == 1 && fewer_decimals(axis, width, labels))
            return labels;
    }
    labels.texts.clear();
    // The loop left its largest factor here; these labels are shortened one by one, so the axis
    // must not claim a common factor.
    labels.factor = 1;
    for (double value : axis.values)
        labels.texts.push_back(short_breakpoint_text(value, width));
    return labels;
}

std::string factor_unit(const std::string& unit, long factor)
{
    if (factor == 1)
        return unit;
    std::string text = "x" + std::to_string(factor);
    return unit.empty() ? text : text + " " + unit;
}

std::string with_unit(const std::string& text, const std::string& unit)
{
    return unit.empty() ? text : text + " " + unit;
}

std::string axis_place_text(const AxisDefinition& axis, int index, const char* index_word)
{
    if (!axis.has_breakpoints())
        return std::string(index_word) + " " + std::to_string(index);
    // With breakpoints the index must lie within them; it is used as it comes.
    return with_unit(breakpoint_text(axis.values[static_cast<std::size_t>(index)]), axis.unit);
}

std::string change_in_units(const TableDefinition& table, std::uint8_t a, std::uint8_t b)
{
    int decimals = unit_decimals(table);
    // The offset cancels out in a difference, so only the scale counts. b - a is computed as int
    // and may be negative.
    std::string difference = units_text((b - a) * table.scale, decimals);
    // No change also gets a plus, "+0".
    if (difference[0] != '-')
        difference.insert(0, "+");
    return value_text(table, a) + " -> " + with_unit(value_text(table, b), table.unit) + " (" + difference + ")";
}
