// mapedit: edits the tables of a map text file on the terminal and saves
// them back into the file, changing only the values that changed.
#include <cerrno>
#include <clocale>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

#include "editor_screen.h"
#include "editor_state.h"
#include "editor_terminal.h"
#include "failure.h"
#include "map_source.h"
#include "program_about.h"
#include "program_start.h"
#include "recovery_file.h"
#include "terminal_signals.h"

namespace {

constexpr ProgramAbout ABOUT = {
    "mapedit", "mapedit TextFile [ReferenceFile]\n",
    "Edits the timing and fuel tables of the map text file full screen beside a live graph,\n"
    "compared with the reference (a map text file or an Intel HEX image) when one is given,\n"
    "and saves only the values that changed. ? in the editor lists its keys.\n",
    "", ""};

EditorState state;
MapSource reference_source;
RecoveryFile recovery;

void write_error(const char* text)
{
    std::size_t size = std::strlen(text);
    while (size > 0) {
        ssize_t n = write(STDERR_FILENO, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

// In the handler of a signal that ends the editor, the terminal given back:
// unsaved edits go to the recovery file, and standard error says where.
void keep_unsaved(int)
{
    if (!state.session.unsaved())
        return;
    const char* place = recovery.keep(state.session.document(), state.session.bytes());
    if (place) {
        write_error("Ended by a signal; the unsaved changes are in ");
        write_error(place);
        write_error("\r\n");
    } else {
        write_error("Ended by a signal; the unsaved changes could not be kept\r\n");
    }
}

void load_reference(const char* path)
{
    Failure failure = load_map_source(path, reference_source);
    // The reader's messages say "input file"; name which of the two it was.
    if (failure.failed())
        end_run(failure, " (the reference)");
    ReferenceMap reference;
    reference.path = path;
    reference.timing = reference_source.timing.full();
    reference.fuel = reference_source.fuel.full();
    MapTables tables {reference_source.timing.table, reference_source.fuel.table};
    reference.bytes = bytes_of(tables);
    state.reference = reference;
}

}

int main(int argc, char** argv)
{
    start_program(argc, argv);
    answer_help_or_version(argc, argv, ABOUT);
    if (argc != 2 && argc != 3)
        fatal_error(SuiteFailure::InvalidArgument, "Format is MAPEDIT TextFile [ReferenceFile]");
    Failure opened = state.session.open(argv[1]);
    if (opened.failed())
        end_run(opened);
    if (argc == 3)
        load_reference(argv[2]);
    std::vector<std::string> left = RecoveryFile::left_for(argv[1]);
    if (!left.empty())
        offer_recovery(state, left.front());
    recovery.prepare(argv[1]);

    std::setlocale(LC_CTYPE, "");
    std::string why;
    if (!open_editor_terminal(why, keep_unsaved))
        fatal_host_error(ENOTTY, ("Could not start the terminal, " + why).c_str());
    EditorScreen screen;
    screen.start_colors();
    bool braille = terminal_shows_braille();
    for (;;) {
        try {
            screen.draw(state, editor_terminal_size(), braille);
        } catch (const std::bad_alloc&) {
            state.message = "Out of memory: the screen may be behind";
        }
        TerminalInput input = next_terminal_input();
        if (input.event == TerminalEvent::Closed) {
            if (!state.session.unsaved())
                break;
            // Nothing can be shown or asked any more: keep the edits and say where.
            const char* place = recovery.keep(state.session.document(), state.session.bytes());
            close_editor_terminal();
            std::string message = place ? "The terminal has gone; the unsaved changes are in " + std::string(place)
                                        : std::string("The terminal has gone; the unsaved changes could not be kept");
            fatal_host_error(EIO, message.c_str());
        }
        if (input.event != TerminalEvent::Key)
            continue;
        // A signal that ends the editor waits for the key's work to be whole.
        EndsHeld held;
        bool was_offered = !state.recovery_found.empty();
        EditorAction action = EditorAction::None;
        try {
            action = handle_key(state, input.press);
            if (was_offered && state.recovery_found.empty())
                recovery.prepare(argv[1], state.restored_from);
        } catch (const std::bad_alloc&) {
            state.prompt = Prompt::None;
            state.message = "Out of memory: the key did nothing";
        }
        if (action == EditorAction::Quit)
            break;
        if (action == EditorAction::Redraw)
            redraw_whole_terminal();
    }
    close_editor_terminal();
    return 0;
}
