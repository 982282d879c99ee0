// mapedit: edits the tables of a map text file on the terminal and saves
// them back into the file, changing only the values that changed.
#include <cerrno>
#include <clocale>
#include <string>

#include "editor_screen.h"
#include "editor_state.h"
#include "editor_terminal.h"
#include "failure.h"
#include "map_source.h"
#include "program_about.h"
#include "program_start.h"

namespace {

constexpr ProgramAbout ABOUT = {
    "mapedit", "mapedit TextFile [ReferenceFile]\n",
    "Edits the timing and fuel tables of the map text file full screen beside a live graph,\n"
    "compared with the reference (a map text file or an Intel HEX image) when one is given,\n"
    "and saves only the values that changed. ? in the editor lists its keys.\n",
    "", ""};

EditorState state;
MapSource reference_source;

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

    std::setlocale(LC_CTYPE, "");
    std::string why;
    if (!open_editor_terminal(why))
        fatal_host_error(ENOTTY, ("Could not start the terminal, " + why).c_str());
    EditorScreen screen;
    screen.start_colors();
    bool braille = terminal_shows_braille();
    for (;;) {
        screen.draw(state, editor_terminal_size(), braille);
        TerminalInput input = next_terminal_input();
        if (input.event == TerminalEvent::Closed)
            break;
        if (input.event != TerminalEvent::Key)
            continue;
        EditorAction action = handle_key(state, input.press);
        if (action == EditorAction::Quit)
            break;
        if (action == EditorAction::Redraw)
            redraw_whole_terminal();
    }
    close_editor_terminal();
    return 0;
}
