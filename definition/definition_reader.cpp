// The definition file's keys, their types and ranges, and the messages that refuse them.
#include "definition_reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <toml++/toml.h>

#include "hex_format.h"
#include "map_tables.h"
#include "raw_file.h"

namespace {

// No definition comes near this; a device or a runaway file stops here.
constexpr std::size_t MAX_DEFINITION_BYTES = 1 << 20;
// Wide enough for any map, small enough that shown values stay exact in thousandths.
constexpr double MAX_NUMBER = 1e9;

// Whole numbers in full (2000000000, not 2e+09), others as short as they read back.
std::string number_text(double value)
{
    // 32 characters hold both forms: at most 15 digits with a sign and the terminator, or the
    // shortest text to_chars gives for a double.
    char text[32];
    // NaN fails the first test and infinity the second, so both go on to to_chars, which writes
    // them as "nan" and "inf"; number() needs that to name them in its refusal.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        // Minus zero equals 0 as well, so it is written "0" and not "-0".
        std::snprintf(text, sizeof text, "%.0f", value == 0 ? 0.0 : value);
        return text;
    }
    // to_chars writes no terminator, so the string is built from the end pointer it returns.
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// A key as written in TOML: bare when it can be, else quoted with its controls escaped.
std::string key_text(std::string_view key)
{
    // An empty key starts out as not bare, so it is shown as a pair of quotes instead of vanishing
    // from the message.
    bool bare = !key.empty();
    for (char c : key)
        bare = bare && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
    if (bare)
        return std::string(key);
    std::string text = "\"";
    for (char c : key) {
        // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for
        // controls below 0x20; as unsigned they are copied through unchanged.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
            text += "\\x";
            text += hex_text(byte).c_str();
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// Each text carries its article, because wrong_type() puts it straight after "holds".
const char* type_text(toml::node_type type)
{
    switch (type) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a decimal";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date and time";
    case toml::node_type::none:
        break;
    }
    return "nothing";
}

// Walks the parsed tables and fills the definition while remembering a single failure. A refusal
// does not stop the walk, as a key visited later may stand on an earlier line. The structures can
// therefore be half filled after a refusal, and parse_definition() hands them on only when
// failure() has not failed.
class Reader {
public:
    explicit Reader(std::string_view path) : path_(path) {}

    // Sends each key's value to the method for its type. Refusals of a value point at the value,
    // those of an unknown key at the key itself. An offset marks the table as scaled only when
    // number() accepted it, and |= keeps the mark a scale key may have set before.
    void table(const toml::node& node, MapTable id, TableDefinition& table)
    {
        const std::string name = table_name(id);
        int rows = table_rows(id), columns = table_columns(id);
        const toml::table* keys = expect_table(node, name);
        if (!keys)
            return;
        // Set before the keys are read, so a table with no keys at all still counts as given.
        table.given = true;
        for (auto&& [key, value] : *keys) {
            std::string key_name = name + "." + key_text(key.str());
            if (key.str() == "name")
                text(value, key_name, table.name);
            else if (key.str() == "unit")
                text(value, key_name, table.unit);
            else if (key.str() == "scale")
                scale(value, key_name, table);
            else if (key.str() == "offset")
                table.scaled |= number(value, key_name, table.offset);
            else if (key.str() == "rows")
                axis(value, key_name, name, rows, "rows", table.rows);
            else if (key.str() == "columns")
                axis(value, key_name, name, columns, "columns", table.columns);
            else
                refuse(key.source(), key_name + " is not a definition key; " + name
                                         + " takes name, unit, scale, offset, rows, columns");
        }
    }

    void unknown_table(const toml::key& key)
    {
        refuse(key.source(), key_text(key.str()) + " is not a definition key; a definition takes timing, fuel");
    }

    void refuse(const toml::source_region& where, const std::string& what)
    {
        // Keys come sorted, not in file order: the first line wins.
        std::uint32_t line = where.begin.line;
        if (failure_.failed() && line >= line_)
            return;
        line_ = line;
        failure_.code = static_cast<int>(DEFINITION_REFUSED);
        failure_.message = std::string(path_) + ":" + std::to_string(line) + ": " + what;
    }

    const Failure& failure() const { return failure_; }

private:
    // A null result means that the refusal is already recorded, so callers just return. Otherwise
    // the pointer leads into the parsed document and lives as long as that does.
    const toml::table* expect_table(const toml::node& node, const std::string& name)
    {
        if (const toml::table* keys = node.as_table())
            return keys;
        wrong_type(node, name, "a table");
        return nullptr;
    }

    void wrong_type(const toml::node& node, const std::string& name, const char* wanted)
    {
        refuse(node.source(), name + " holds " + type_text(node.type()) + "; it takes " + wanted);
    }

    // On a wrong type the target keeps its default. An empty string is accepted, and for a name it
    // reads the same as not given.
    void text(const toml::node& node, const std::string& name, std::string& text)
    {
        if (const auto* value = node.as_string())
            text = value->get();
        else
            wrong_type(node, name, "a string");
    }

    // Stores an integer or a decimal within range; false when refused.
    bool number(const toml::node& node, const std::string& name, double& number)
    {
        double value = 0;
        // Both TOML number types are taken, so 2 and 2.0 mean the same. The conversion to double
        // is exact for each integer that passes the range check, since doubles hold whole numbers
        // exactly far beyond 1e9.
        if (const auto* integer = node.as_integer())
            value = static_cast<double>(integer->get());
        else if (const auto* decimal = node.as_floating_point())
            value = decimal->get();
        else {
            wrong_type(node, name, "a number");
            return false;
        }
        // TOML can spell inf and nan. This test has to stand on its own because NaN compares false
        // with everything and would slip through the range check below.
        if (!std::isfinite(value)) {
            refuse(node.source(), name + " is " + number_text(value) + "; it takes a finite number");
            return false;
        }
        // The limits themselves are allowed: 1000000000 passes and 1000000001 is refused.
        if (std::fabs(value) > MAX_NUMBER) {
            refuse(node.source(), name + " is " + number_text(value) + "; numbers lie between -"
                                      + number_text(MAX_NUMBER) + " and " + number_text(MAX_NUMBER));
            return false;
        }
        // The only write to the target, so a refused number leaves the caller's value as it was.
        number = value;
        return true;
    }

    void scale(const toml::node& node, const std::string& name, TableDefinition& table)
    {
        double value = 1;
        if (!number(node, name, value))
            return;
        // Zero is refused also because byte_for_units() divides by the scale. Negative scales are
        // fine: they make the shown value fall as the byte rises.
        if (value == 0) {
            refuse(node.source(), name + " is 0; every byte would show as the same value");
            return;
        }
        table.scale = value;
        table.scaled = true;
    }

    // The table's name, the count and the word for its cells are only passed through;
    // breakpoints() needs them to check the length and to say what the table has.
    void axis(const toml::node& node, const std::string& name, const std::string& table_name, int count,
              const char* cells, AxisDefinition& axis)
    {
        const toml::table* keys = expect_table(node, name);
        if (!keys)
            return;
        for (auto&& [key, value] : *keys) {
            std::string key_name = name + "." + key_text(key.str());
            if (key.str() == "name")
                text(value, key_name, axis.name);
            else if (key.str() == "unit")
                text(value, key_name, axis.unit);
            else if (key.str() == "values")
                breakpoints(value, key_name, table_name, count, cells, axis);
            else
                refuse(key.source(), key_name + " is not a definition key; " + name + " takes name, unit, values");
        }
    }

    // Checks run from types to length to order, each relying on the one before, and axis.values is
    // assigned only after the last, so an axis holds a full valid list or none.
    void breakpoints(const toml::node& node, const std::string& name, const std::string& table_name, int count,
                     const char* cells, AxisDefinition& axis)
    {
        const toml::array* array = node.as_array();
        if (!array) {
            wrong_type(node, name, "an array of numbers");
            return;
        }
        std::vector<double> values;
        bool numbers = true;
        for (std::size_t i = 0; i < array->size(); ++i) {
            double value = 0;
            // number() stands left of && so that it runs for every element, even after one was
            // refused. The element's index from 0 goes into the message, as in "values[3]".
            numbers = number((*array)[i], name + "[" + std::to_string(i) + "]", value) && numbers;
            // A refused element is pushed as 0, which is no real breakpoint.
            values.push_back(value);
        }
        // Stops here because the zeros standing in for refused elements would lead to false
        // complaints about order.
        if (!numbers)
            return;
        // There must be one breakpoint per row or column: 14 values for an axis of 15 columns are
        // refused, and so is an empty array. To show indexes, the key is left out.
        if (static_cast<int>(values.size()) != count) {
            refuse(node.source(), name + " holds " + std::to_string(values.size())
                                      + (values.size() == 1 ? " value" : " values") + "; the " + table_name
                                      + " table has " + std::to_string(count) + " " + cells);
            return;
        }
        for (std::size_t i = 1; i < values.size(); ++i) {
            // Points at the element and not at the array, so the line is right when the array is
            // spread over several lines.
            const toml::source_region& where = (*array)[i].source();
            // Equality is tested before direction. That way an equal first pair is refused here,
            // and the direction taken from it below is a real one.
            if (values[i] == values[i - 1]) {
                refuse(where, name + " holds " + number_text(values[i]) + " twice in a row; breakpoints rise or fall strictly");
                return;
            }
            // The first pair sets the direction for the whole axis. With 500, 1000, 900 it rises,
            // and at the third value 900 > 1000 is false, so the message says it falls from 1000
            // to 900 where it rose before.
            bool rising = values[1] > values[0];
            if ((values[i] > values[i - 1]) != rising) {
                refuse(where, name + (rising ? " falls from " : " rises from ") + number_text(values[i - 1]) + " to "
                                  + number_text(values[i]) + (rising ? " where it rose before" : " where it fell before")
                                  + "; breakpoints rise or fall strictly");
                return;
            }
        }
        axis.values = std::move(values);
    }

    // A view, so the caller's path must outlive the reader.
    std::string_view path_;
    Failure failure_;
    // Line of the kept refusal; it means nothing until failure_ has failed.
    std::uint32_t line_ = 0;
};

Failure file_failure(SuiteFailure failure, std::string message)
{
    return {failure, std::move(message)};
}

// Statuses 0 and 1 tell a result in the programs that read definitions.
Failure host_failure(int error_number, std::string message)
{
    return off_result_statuses(Failure::host(error_number, std::move(message)));
}

}

Failure parse_definition(std::string_view text, std::string_view path, MapDefinition& definition)
{
    toml::table document;
    try {
        // toml++ reports bad syntax by throwing. The exception ends here and becomes a Failure in
        // the same "path:line: " form that refuse() writes.
        document = toml::parse(text, path);
    } catch (const toml::parse_error& error) {
        return file_failure(DEFINITION_REFUSED, std::string(path) + ":" + std::to_string(error.source().begin.line)
                                                    + ": " + std::string(error.description()));
    }

    // Filled apart from the caller's definition, which is replaced only once the whole document
    // has passed.
    MapDefinition read;
    Reader reader(path);
    for (auto&& [key, value] : document) {
        // A table that the document lacks keeps its defaults with given false, so an empty
        // document is accepted and defines neither table.
        if (key.str() == table_name(MapTable::Timing))
            reader.table(value, MapTable::Timing, read.timing);
        else if (key.str() == table_name(MapTable::Fuel))
            reader.table(value, MapTable::Fuel, read.fuel);
        else
            reader.unknown_table(key);
    }
    if (reader.failure().failed())
        return reader.failure();
    definition = std::move(read);
    return {};
}

Failure read_definition_file(const char* path, MapDefinition& definition)
{
    int fd = open_raw_file(path);
    if (fd < 0)
        return file_failure(SuiteFailure::NoSuchFile, std::string("Could not open definition file ") + path);
    std::string text;
    char block[4096];
    for (;;) {
        long count = read_raw_file(fd, block, sizeof block);
        // A signal interrupted the read before any data came, so the same read is tried again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // Saved first, since closing the file may overwrite errno.
            int error_number = errno;
            close_raw_file(fd);
            return host_failure(error_number, std::string("Could not read definition file ") + path);
        }
        if (count == 0)
            break;
        text.append(block, static_cast<std::size_t>(count));
        // Checked after every block, so an endless input stops at most one block past the limit. A
        // file of exactly 1048576 bytes is still accepted.
        if (text.size() > MAX_DEFINITION_BYTES) {
            close_raw_file(fd);
            return file_failure(DEFINITION_REFUSED, std::string(path) + ": holds more than "
                                                        + std::to_string(MAX_DEFINITION_BYTES)
                                                        + " bytes; a definition is far smaller");
        }
    }
    close_raw_file(fd);
    return parse_definition(text, path, definition);
}
