/*
 * Feeds the same bytes to the line reader in blocks of many sizes and checks that the lines never
 * depend on where a block ends. The table reader_cases serves three tests: one compares the lines
 * with those expected, one checks their offsets in the input, and one reads the bytes from memory
 * instead of a file. Two more tests build longer inputs that move line ends across block and piece
 * boundaries. The helpers attach an input, set its read_limit before the first line is read, then
 * read until read_text_line returns false.
 */
#include "text_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

int memory_file(const std::string& bytes)
{
    int fd = memfd_create("text_input_test", 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The write left the file offset at the end; without going back the reader would find no
    // bytes.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::vector<std::string> read_all_lines(const std::string& bytes, std::size_t read_limit)
{
    // Both objects outlive the call, so attaching has to clear what the last input left behind. An
    // end of input carried over would make the next case read no lines.
    static TextInput input;
    static TextLine line;
    attach_text_input(input, memory_file(bytes));
    input.read_limit = read_limit;
    std::vector<std::string> lines;
    while (read_text_line(input, line))
        lines.emplace_back(line.view());
    EXPECT_FALSE(read_text_line(input, line)) << "stays ended";
    close_text_input(input);
    return lines;
}

std::string chars(std::size_t n, char c = 'x')
{
    return std::string(n, c);
}

// The lines are those expected from read_text_line, with CR LF already turned into LF and a long
// line given as its separate pieces.
struct ReaderCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// A line end counts towards the 254 characters of a piece: 253 and LF come together, while 254
// leave the LF to a piece of its own. Some literals are split, as in "\x1A" "c", because a
// hexadecimal escape takes in every hexadecimal digit that follows it. The case with a NUL gives
// its length, 5, since the string would otherwise stop after the a.
const ReaderCase reader_cases[] = {
    {"LF and CR LF read alike", "a\nb\r\nc\n", {"a\n", "b\n", "c\n"}},
    {"last line without LF", "a\nb", {"a\n", "b"}},
    {"empty input", "", {}},
    {"lone CR stays", "a\rb\n", {"a\rb\n"}},
    {"CR at the end of the file stays", "a\r", {"a\r"}},
    {"CR CR LF keeps the first CR", "a\r\r\n", {"a\r\n"}},
    {"Ctrl-Z ends the input", "a\nb\x1A" "c\nd\n", {"a\n", "b"}},
    {"Ctrl-Z first", "\x1A" "a\n", {}},
    {"CR before Ctrl-Z stays", "a\r\x1A\n", {"a\r"}},
    {"NUL and high bytes pass", std::string("a\0\x80\xFF\n", 5), {std::string("a\0\x80\xFF\n", 5)}},
    {"empty lines", "\n\n", {"\n", "\n"}},

    // a UTF-8 byte-order mark before the first line, in any block split
    {"a byte-order mark is passed over", "\xEF\xBB\xBF" "a\nb\n", {"a\n", "b\n"}},
    {"a byte-order mark alone", "\xEF\xBB\xBF", {}},
    {"only a first mark is passed over", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\n", {"\xEF\xBB\xBF" "a\n"}},
    {"a mark's beginning stays", "\xEF\xBB" "a\n", {"\xEF\xBB" "a\n"}},
    {"a mark after the start stays", "a\xEF\xBB\xBF\n", {"a\xEF\xBB\xBF\n"}},

    // the 254-character pieces
    {"253 characters come whole", chars(253) + "\n", {chars(253) + "\n"}},
    {"254 characters, then the LF alone", chars(254) + "\n", {chars(254), "\n"}},
    {"255 characters in two pieces", chars(255) + "\n", {chars(254), "x\n"}},
    {"253 characters and CR LF come whole", chars(253) + "\r\n", {chars(253) + "\n"}},
    {"254 characters and CR LF", chars(254) + "\r\n", {chars(254), "\n"}},
    {"a long line in pieces", chars(600), {chars(254), chars(254), chars(92)}},
    {"lines of lone CRs have no end", chars(300, '\r'), {chars(254, '\r'), chars(46, '\r')}},
};

}

TEST(ReadTextLine, AtEveryBlockSplit)
{
    for (const ReaderCase& c : reader_cases) {
        // Blocks of one and two bytes cut through a byte-order mark, a block of one also parts
        // each CR from its LF, and 253 and 255 lie on either side of the piece length.
        for (std::size_t limit : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                  std::size_t{253}, std::size_t{255}, INPUT_BLOCK_BYTES}) {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(limit));
            EXPECT_EQ(read_all_lines(c.bytes, limit), c.lines);
        }
    }
}

// Blocks of one byte leave nothing for the in-block path: every line with a CR
// or a Ctrl-Z, or longer than a byte, takes the general one. Both must read
// each line end and piece boundary alike wherever it falls in the line.
TEST(ReadTextLine, InBlockPathAgreesWithTheGeneralOneAtEveryOffset)
{
    // The two endings with a Ctrl-Z stop the input there, so "next" must not appear after them.
    // After a lone CR it continues the same line.
    const std::string endings[] = {"\n", "\r\n", "\r", "\r\r\n", "\r\x1A", "\x1A", "\n\r\n"};
    // Going past MAX_LINE_CHARS puts the ending before, across and after the boundary between two
    // pieces.
    for (std::size_t offset = 0; offset <= MAX_LINE_CHARS + 2; ++offset) {
        for (const std::string& ending : endings) {
            SCOPED_TRACE(testing::PrintToString(ending) + " after " + std::to_string(offset) + " characters");
            // The ending comes twice, once with text after it and once as the last bytes, where a
            // CR has nothing behind it to be paired with.
            std::string text = chars(offset) + ending + "next\r\n" + chars(offset, 'y') + ending;
            std::vector<std::string> general = read_all_lines(text, 1);
            EXPECT_EQ(read_all_lines(text, INPUT_BLOCK_BYTES), general);
            // The first block stops just after the first byte of the ending. With offset 3 and CR
            // LF it holds "xxx" and the CR, and the LF opens the next block.
            EXPECT_EQ(read_all_lines(text, offset + 1), general);
        }
    }
}

TEST(ReadTextLine, CrLfSplitAtEveryBlockBoundary)
{
    std::string text;
    std::vector<std::string> expected;
    // The bodies run from 0 to 39 characters, so 40 lines take 780 + 80 = 860 bytes. That is 2
    // more than a multiple of 13, so in blocks of 13 each round of lines starts at a shifted
    // place. The changing letter makes a lost or repeated line show.
    for (int i = 0; i < 2000; ++i) {
        std::string body = chars(static_cast<std::size_t>(i % 40), static_cast<char>('a' + i % 26));
        text += body + "\r\n";
        expected.push_back(body + "\n");
    }
    EXPECT_EQ(read_all_lines(text, INPUT_BLOCK_BYTES), expected);
    EXPECT_EQ(read_all_lines(text, 4096), expected);
    EXPECT_EQ(read_all_lines(text, 13), expected);
}

TEST(ReadTextLine, ReadErrorEndsTheInputAndIsKept)
{
    // Reading an unmapped address of a process's memory fails with EIO.
    static TextInput input;
    static TextLine line;
    ASSERT_TRUE(open_text_input(input, "/proc/self/mem"));
    // To the caller a failed read looks like an empty file; read_error is what tells the two
    // apart.
    EXPECT_FALSE(read_text_line(input, line));
    EXPECT_EQ(input.read_error, EIO);
    close_text_input(input);
}

TEST(OpenTextInput, RefusesMissingFilesAndDirectories)
{
    static TextInput input;
    ScratchDir dir;
    EXPECT_FALSE(open_text_input(input, (dir.path() + "/missing").c_str()));
    // The system opens a directory for reading without complaint, so refusing one takes a check
    // beyond the open itself.
    EXPECT_FALSE(open_text_input(input, dir.path().c_str()));
    ASSERT_TRUE(open_text_input(input, dir.file("present", "x").c_str()));
    close_text_input(input);
}

namespace {

// Each line's characters are the input's bytes at its offset, one for one,
// but for a last LF read from CR LF; the lines follow one another without gap.
void expect_lines_at_their_offsets(const std::string& bytes, std::size_t read_limit)
{
    static TextInput input;
    static TextLine line;
    attach_text_memory(input, bytes.data(), bytes.size());
    input.read_limit = read_limit;
    // A byte-order mark at the start lies before the first line.
    std::size_t next = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::size_t lines = 0;
    while (read_text_line(input, line)) {
        SCOPED_TRACE("line " + std::to_string(lines++));
        std::size_t offset = line_offset(input, line);
        // Stops here on a mismatch, since the offset is used below to index the input and each
        // later line would be off as well.
        ASSERT_EQ(offset, next);
        std::string_view text = line.view();
        std::size_t consumed = text.size();
        // The line has one LF where the input has two bytes. For "a\r\n" at offset 0 the text is
        // "a\n"; the two bytes from offset 1 are CR LF, so 3 bytes were consumed, not 2.
        if (text.ends_with('\n') && bytes.compare(offset + text.size() - 1, 2, "\r\n") == 0)
            ++consumed;
        std::string_view in_file = std::string_view(bytes).substr(offset, consumed);
        if (consumed > text.size())
            EXPECT_EQ(std::string(in_file.substr(0, text.size() - 1)) + "\n", text);
        else
            EXPECT_EQ(in_file, text);
        next = offset + consumed;
    }
    // The end of the input, or a Ctrl-Z, comes right after the last line.
    EXPECT_TRUE(next == bytes.size() || bytes[next] == CTRL_Z) << next;
}

}

TEST(ReadTextLine, LinesKnowTheirOffsetsAtEveryBlockSplit)
{
    std::vector<std::string> inputs;
    for (const ReaderCase& c : reader_cases)
        inputs.push_back(c.bytes);
    inputs.push_back(crlf("timing\n" + chars(253) + "\n" + chars(254) + "\n" + chars(600) + "\nlast"));
    inputs.push_back(chars(252) + "\r\n" + chars(253) + "\r\r\n" + chars(300, '\r') + "\n\x1A\r\n");
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += chars(static_cast<std::size_t>(i % 300), 'a') + (i % 3 ? "\r\n" : i % 5 ? "\r" : "\n");
    inputs.push_back(many);
    for (const std::string& bytes : inputs) {
        for (std::size_t limit : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                  std::size_t{253}, std::size_t{255}, INPUT_BLOCK_BYTES}) {
            SCOPED_TRACE("input of " + std::to_string(bytes.size()) + " bytes, blocks of " + std::to_string(limit));
            expect_lines_at_their_offsets(bytes, limit);
        }
    }
}

TEST(ReadTextLine, MemoryReadsAsAFileDoesAndStaysUnchanged)
{
    static TextInput input;
    static TextLine line;
    for (const ReaderCase& c : reader_cases) {
        SCOPED_TRACE(c.name);
        // Joining two copies with CR LF gives each input at least one pair, which tempts the
        // reader to write the LF over the CR in the caller's memory.
        const std::string bytes = c.bytes + "\r\n" + c.bytes;
        std::string copy = bytes;
        for (std::size_t limit : {std::size_t{1}, std::size_t{7}, INPUT_BLOCK_BYTES}) {
            attach_text_memory(input, copy.data(), copy.size());
            input.read_limit = limit;
            std::vector<std::string> lines;
            while (read_text_line(input, line))
                lines.emplace_back(line.view());
            EXPECT_EQ(lines, read_all_lines(bytes, limit));
            EXPECT_EQ(copy, bytes) << "the CR LF rule wrote into the memory read";
        }
    }
}
