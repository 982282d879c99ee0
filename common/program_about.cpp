// --help and --version, alike for every program.
#include "program_about.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fatal_error.h"
#include "suite_version.h"

namespace {

// The help fits a terminal of 80 columns.
constexpr std::size_t HELP_WIDTH = 79;

// One line, broken at blanks to fit HELP_WIDTH; each further piece starts
// indent columns in.
void put_wrapped(std::string_view line, std::size_t indent)
{
    std::string out;
    std::size_t start = 0; // where the line's text starts on the current output line
    while (start + line.size() > HELP_WIDTH) {
        std::size_t cut = line.rfind(' ', HELP_WIDTH - start);
        std::size_t lead = line.find_first_not_of(' ');
        if (cut == std::string_view::npos || cut <= lead)
            break; // one word longer than the line: it stays whole
        out.append(line.substr(0, cut)).append("\n").append(indent, ' ');
        line.remove_prefix(line.find_first_not_of(' ', cut));
        start = indent;
    }
    out.append(line).append("\n");
    std::fputs(out.c_str(), stdout);
}

// Every line of text, as put_wrapped writes it: an option's or a variable's
// further pieces line up under its description, others under its start + 2.
void put_lines(std::string_view text, std::size_t first_indent)
{
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        std::size_t lead = line.find_first_not_of(' ');
        std::size_t gap = lead == std::string_view::npos ? std::string_view::npos : line.find("  ", lead);
        std::size_t description = gap == std::string_view::npos ? std::string_view::npos : line.find_first_not_of(' ', gap);
        std::size_t indent = first_indent != 0 ? first_indent
                             : description != std::string_view::npos ? description
                             : (lead == std::string_view::npos ? 0 : lead) + 2;
        put_wrapped(line, indent);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

// The usage lines under one another, after "Usage: "; a line too long goes on
// under its first argument.
void put_usage(const ProgramAbout& about)
{
    std::string_view text = about.usage;
    bool first = true;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A line that starts at the margin goes under the first one.
        bool indented = !line.empty() && line.front() == ' ';
        std::string shown = (first ? "Usage: " : indented ? "" : "       ") + std::string(line);
        std::size_t name = shown.find(about.name);
        put_wrapped(shown, name == std::string::npos ? 8 : name + std::strlen(about.name) + 1);
        first = false;
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

// The job as one paragraph, however its lines were broken.
void put_paragraph(std::string_view text)
{
    std::string joined(text);
    while (!joined.empty() && joined.back() == '\n')
        joined.pop_back();
    for (char& c : joined)
        if (c == '\n')
            c = ' ';
    put_wrapped(joined, 0);
}

[[noreturn]] void finish()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fatal_host_error(errno, "Could not write output");
    std::exit(0);
}

}

const char* suite_version()
{
    return MAPTOOLS_VERSION;
}

void answer_help_or_version(int argc, char* const argv[], const ProgramAbout& about)
{
    if (argc != 2)
        return;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s (maptools) %s\n", about.name, MAPTOOLS_VERSION);
        finish();
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        put_usage(about);
        put_paragraph(about.job);
        std::printf("\nOptions:\n");
        put_lines(about.options, 0);
        std::printf("  --help     show this help and exit\n"
                    "  --version  show the version and exit\n");
        if (*about.environment != '\0') {
            std::printf("\nEnvironment:\n");
            put_lines(about.environment, 0);
        }
        std::printf("\nEvery message and exit status: man %s; the suite: man maptools.\n", about.name);
        finish();
    }
}
