// Loading steps of EPROM-EMU-NG and the judging of its reply lines.
#include "emu_ng_commands.h"

#include <cstdio>

#include "hex_format.h"

namespace {

void set_step(EmuNgStep& step, std::string_view text, EmuNgExpect expect, const char* what)
{
    // copy() cuts the text at the array's size and adds no terminator, so text_size alone marks
    // its end.
    step.text_size = text.copy(step.text.data(), step.text.size());
    // Callers reuse one step object: without this, a command would go out with the data of the
    // chunk before it.
    step.data = {};
    step.expect = expect;
    std::snprintf(step.what.data(), step.what.size(), "%s", what);
}

// The command or data step of chunk within the upload.
void chunk_step(const EpromImage& image, EmuNgUpload upload, std::size_t chunk, bool data, EmuNgStep& step)
{
    std::size_t size = upload == EmuNgUpload::Dir ? DIR_CHUNK_BYTES : SBN_CHUNK_BYTES;
    // Chunk 1 starts at 2048 for Dir and at 512 for Sbn.
    std::size_t start = chunk * size;
    const char* command = upload == EmuNgUpload::Dir ? ":DIR" : ":SBN";
    char what[48];
    std::snprintf(what, sizeof what, "%s%s for %s-%s", command, data ? "'s data" : "",
                  hex_address_text(static_cast<unsigned>(start)).c_str(),
                  hex_address_text(static_cast<unsigned>(start + size - 1)).c_str());
    // Command and data are separate steps because the board's answer to the command must be judged
    // before the data goes out.
    if (!data) {
        char text[MAX_STEP_TEXT];
        int length = std::snprintf(text, sizeof text, "%s\r\n", command);
        set_step(step, {text, static_cast<std::size_t>(length)},
                 upload == EmuNgUpload::Dir ? EmuNgExpect::Prompt : EmuNgExpect::In, what);
        return;
    }
    char text[MAX_STEP_TEXT];
    // Start and size in decimal, one to a line: Dir's chunk 1 sends 2048 twice, then the bytes
    // themselves.
    int length = std::snprintf(text, sizeof text, "%zu\n%zu\n", start, size);
    set_step(step, {text, static_cast<std::size_t>(length)},
             upload == EmuNgUpload::Dir ? EmuNgExpect::Prompt : EmuNgExpect::Ack, what);
    // A view, not a copy: image must live until the step has been sent.
    step.data = std::span<const std::uint8_t>(image.bytes).subspan(start, size);
}

bool starts_with(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// The next line from pos: true with the line (CR dropped) and whether it
// ended in LF; pos moves past it.
bool next_line(std::string_view text, std::size_t& pos, std::string_view& line, bool& complete)
{
    if (pos >= text.size())
        return false;
    // Text after the last LF is handed out as a line too, with complete false, so that a bare
    // prompt can be judged before its line end comes.
    std::size_t end = text.find('\n', pos);
    complete = end != std::string_view::npos;
    if (!complete)
        end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // For an unfinished line pos lands on the text's end, which makes the next call return false.
    pos = complete ? end + 1 : end;
    return true;
}

// A reply that is one word, with or without a line end: ">", "->in", "ACK".
EmuNgVerdict judge_word(std::string_view word, std::string_view line, bool complete)
{
    // The whole word is enough without its LF, as the prompt may come bare.
    if (line == word)
        return EmuNgVerdict::Good;
    // "->i" may still grow into "->in", so it waits; "->x", or "->i" already ended by LF, cannot.
    if (!complete && starts_with(word, line))
        return EmuNgVerdict::Incomplete;
    return EmuNgVerdict::Unexpected;
}

// A status line: "-> ..." holding needle.
EmuNgVerdict judge_status(std::string_view needle, std::string_view line, bool complete)
{
    // The needle may be in the part yet to come, so a status line is judged only when its LF is
    // there.
    if (!complete)
        return EmuNgVerdict::Incomplete;
    // An empty needle is found in any line, which leaves the "->" at the start as the only test.
    return starts_with(line, "->") && line.find(needle) != std::string_view::npos ? EmuNgVerdict::Good
                                                                                 : EmuNgVerdict::Unexpected;
}

}

bool emu_ng_load_step(const EpromImage& image, EmuNgUpload upload, std::size_t index, EmuNgStep& step)
{
    // 2 chunks for Dir, 8 for Sbn.
    std::size_t chunks = EPROM_BYTES / (upload == EmuNgUpload::Dir ? DIR_CHUNK_BYTES : SBN_CHUNK_BYTES);
    if (index == 0) {
        if (upload == EmuNgUpload::Sbn)
            set_step(step, ":dml\r\n", EmuNgExpect::StatusLine, ":dml");
        else
            set_step(step, ":EMUOFF\r\n", EmuNgExpect::BusReleased, ":EMUOFF");
        return true;
    }
    // Each chunk takes two steps, and index 0 is the opening command. For Dir, steps 1 to 4 carry
    // data, 5 is :ini32, 6 is :EMUON and 7 returns false; for Sbn, data ends at 16 and 19 returns
    // false.
    std::size_t chunk_index = index - 1;
    if (chunk_index < 2 * chunks) {
        // Even is the command, odd its data: chunk_index 3 is the data of chunk 1.
        chunk_step(image, upload, chunk_index / 2, chunk_index % 2 == 1, step);
        return true;
    }
    if (chunk_index == 2 * chunks) {
        set_step(step, ":ini32\r\n", EmuNgExpect::BusSet2732, ":ini32");
        return true;
    }
    if (chunk_index == 2 * chunks + 1) {
        set_step(step, ":EMUON\r\n", EmuNgExpect::Running, ":EMUON");
        return true;
    }
    return false;
}

void emu_ng_ping_step(EmuNgStep& step)
{
    set_step(step, "\r\n", EmuNgExpect::Prompt, "the ping (an empty line)");
}

void emu_ng_clear_step(EmuNgStep& step)
{
    set_step(step, "\n", EmuNgExpect::Nothing, "a lone LF");
}

EmuNgVerdict judge_emu_ng_reply(EmuNgExpect expect, std::string_view received)
{
    // Must come before the loop, which would return Incomplete for empty text.
    if (expect == EmuNgExpect::Nothing)
        return EmuNgVerdict::Good;
    // Judging starts from the first byte on each call and keeps no state between calls, so the
    // caller must pass the whole reply so far, not just the newest bytes.
    std::size_t pos = 0;
    std::string_view line;
    bool complete = false;
    int status_lines = 0;
    while (next_line(received, pos, line, complete)) {
        if (line.empty())
            continue;
        switch (expect) {
        case EmuNgExpect::Prompt:
            return judge_word(">", line, complete);
        case EmuNgExpect::In:
            return judge_word("->in", line, complete);
        case EmuNgExpect::Ack:
            return judge_word("ACK", line, complete);
        case EmuNgExpect::BusSet2732:
            return judge_status("2732", line, complete);
        case EmuNgExpect::Running:
            return judge_status("Running", line, complete);
        case EmuNgExpect::StatusLine:
            return judge_status("", line, complete);
        case EmuNgExpect::BusReleased: {
            EmuNgVerdict verdict = judge_status("", line, complete);
            // The count goes up only for a good line. The first good one leaves the switch to look
            // at the next line, and the second ends the judging; a bad or unfinished line is
            // returned at once.
            if (verdict != EmuNgVerdict::Good || ++status_lines == 2)
                return verdict;
            break;
        }
        case EmuNgExpect::Nothing:
            return EmuNgVerdict::Good;
        }
    }
    // Reached with nothing but empty lines, or with one of :EMUOFF's two lines: more must come.
    return EmuNgVerdict::Incomplete;
}

std::string_view first_reply_line(std::string_view received)
{
    std::size_t pos = 0;
    std::string_view line;
    bool complete = false;
    while (next_line(received, pos, line, complete)) {
        // An unfinished line counts as well, so a message can show a reply that was cut off.
        if (!line.empty())
            return line;
    }
    return {};
}
