// mapedit: edits the tables of a map text file on the terminal and saves
// them back into the file, changing only the values that changed.
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>

#include "definition_choice.h"
#include "editor_screen.h"
#include "editor_state.h"
#include "editor_terminal.h"
#include "failure.h"
#include "image_export.h"
#include "intel_hex.h"
#include "live_link.h"
#include "live_options.h"
#include "map_source.h"
#include "program_about.h"
#include "program_start.h"
#include "raw_file.h"
#include "recovery_file.h"
#include "screen_layout.h"
#include "terminal_signals.h"

namespace {

constexpr ProgramAbout ABOUT = {
    "mapedit",
    "mapedit [-d Definition] TextFile [ReferenceFile]\n"
    "       mapedit --emulator PORT [--device ostrich|emu-ng] [--bank N] [--fill-bank] [--image BASE.hex]\n"
    "               [-d Definition] TextFile [ReferenceFile]\n",
    "Edits the timing and fuel tables of the map text file full screen beside a live graph,\n"
    "compared with the reference (a map text file or an Intel HEX image) when one is given,\n"
    "and saves only the values that changed. ? in the editor lists its keys. With --emulator\n"
    "every change goes live into the EPROM emulator on PORT (the image mapmerge BASE TextFile\n"
    "gives; BASE is the reference when it is an image, or --image).\n",
    "  -d, --definition FILE    what the tables mean (TOML): breakpoints and values in units\n"
    "  --emulator PORT          the emulator's serial port; --device, --bank, --fill-bank as for mapemu\n"
    "  --image BASE.hex         the image the map merges into\n",
    "  MAPTOOLS_DEFINITION  the definition file when no -d is given\n"};

EditorState state;
MapSource reference_source;
RecoveryFile recovery;

void write_error(const char* text)
{
    write_whole_raw_file(STDERR_FILENO, text, std::strlen(text));
}

// In the handler of a signal that ends the editor, the terminal given back:
// unsaved edits go to the recovery file, and standard error says where.
void keep_unsaved(void*, int)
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
    if (reference_source.kind == SourceKind::Image)
        reference.image = reference_source.image;
    state.reference = reference;
}

// The base image: --image, else the reference when it is an image.
EpromImage live_base(const LiveOptions& live, bool has_reference)
{
    if (!live.image.empty()) {
        EpromImage image;
        TextInput input;
        if (!open_text_input(input, live.image.c_str()))
            end_run({SuiteFailure::NoSuchFile, "Could not open input hex file"}, " (the base image)");
        Failure failure = try_load_intel_hex(input, image);
        close_text_input(input);
        if (failure.failed())
            end_run(failure, " (the base image)");
        return image;
    }
    if (!has_reference || reference_source.kind != SourceKind::Image)
        fatal_error(SuiteFailure::InvalidArgument,
                    "mapedit --emulator needs a base image: a reference that is an image, or --image HexFile");
    return reference_source.image;
}

}

int main(int argc, char** argv)
{
    start_program(argc, argv);
    answer_help_or_version(argc, argv, ABOUT);
    std::optional<LiveOptions> live = take_live_options(argc, argv);
    DefinitionOption option;
    int files = take_definition_option(argc, argv, option) ? argc - option.first : 0;
    if (files != 1 && files != 2)
        fatal_error(SuiteFailure::InvalidArgument, "Format is MAPEDIT TextFile [ReferenceFile]");
    // A refused definition ends the run before the map is read or the screen opened.
    load_program_definition(option.path, state.definition);
    const char* map_path = argv[option.first];
    Failure opened = state.session.open(map_path);
    if (opened.failed())
        end_run(opened);
    if (files == 2)
        load_reference(argv[option.first + 1]);
    std::vector<std::string> left = RecoveryFile::left_for(map_path);
    if (!left.empty())
        offer_recovery(state, left.front());
    std::string recovery_for = map_path;
    recovery.prepare(recovery_for);
    // The device holds the whole image, loaded and verified, before the first key.
    std::optional<LiveLink> link;
    EpromImage base;
    if (live) {
        base = live_base(*live, files == 2);
        link.emplace();
        Failure failure;
        if (!link->start(live->port.c_str(), live->emulator, merged_image(base, state.session.tables()), failure))
            end_run(failure);
    }

    std::setlocale(LC_CTYPE, "");
    std::string why;
    EditorTerminal terminal;
    if (!terminal.open(why, keep_unsaved))
        fatal_host_error(ENOTTY, ("Could not start the terminal, " + why).c_str());
    EditorScreen screen;
    screen.start_colors();
    bool braille = terminal_shows_braille();
    // Mouse capture breaks selecting text with the mouse (over ssh, say): it may be left off.
    const char* mouse = std::getenv("MAPTOOLS_MOUSE");
    state.mouse = !(mouse && std::strcmp(mouse, "off") == 0);
    bool mouse_on = !state.mouse;
    for (;;) {
        // Whatever changed the bytes (a key, a paste, the mouse), the device
        // has them before the screen shows them and the next input is read.
        if (link) {
            link->follow(merged_image(base, state.session.tables()));
            state.link_status = link->status();
            if (std::string news = link->take_news(); !news.empty())
                state.message = news;
        }
        if (state.mouse != mouse_on) {
            mouse_on = state.mouse;
            terminal.set_mouse(mouse_on);
        }
        TerminalSize size = terminal.size();
        state.help_rows = help_rows_for(size.rows);
        try {
            screen.draw(state, size, braille);
        } catch (const std::bad_alloc&) {
            state.message = "Out of memory: the screen may be behind";
        }
        if (!state.clipboard.empty()) {
            terminal.send_to_clipboard(state.clipboard);
            state.clipboard.clear();
        }
        // A device behind is tried again on time, not only on the next key.
        TerminalInput input = terminal.next_input(link && link->retries_on_time() ? LIVE_RETRY_MS : -1);
        if (input.event == TerminalEvent::Closed) {
            if (!state.session.unsaved())
                break;
            // Nothing can be shown or asked any more: keep the edits and say where.
            const char* place = recovery.keep(state.session.document(), state.session.bytes());
            terminal.close();
            std::string message = place ? "The terminal has gone; the unsaved changes are in " + std::string(place)
                                        : std::string("The terminal has gone; the unsaved changes could not be kept");
            fatal_host_error(EIO, message.c_str());
        }
        // A signal that ends the editor waits for the input's work to be whole.
        EndsHeld held;
        // Where the screen put the grids: a definition's may be wider.
        ScreenLayout layout = grids_layout(&state.definition, size.columns, size.rows, cell_aspect(size)).layout;
        // Nothing acts unseen: in a window too small to draw, only quitting.
        state.too_small = !layout.fits;
        try {
            if (input.event == TerminalEvent::Paste && !state.too_small)
                handle_paste(state, input.text);
            if (input.event == TerminalEvent::Mouse && !state.too_small)
                handle_mouse(state, input.mouse, layout);
        } catch (const std::bad_alloc&) {
            state.message = "Out of memory: nothing changed";
        }
        if (input.event != TerminalEvent::Key)
            continue;
        bool was_offered = !state.recovery_found.empty();
        EditorAction action = EditorAction::None;
        try {
            action = handle_key(state, input.press);
            // Answered the offer, or saved as another file: the places change.
            if ((was_offered && state.recovery_found.empty()) || state.session.path() != recovery_for) {
                recovery_for = state.session.path();
                recovery.prepare(recovery_for, state.restored_from);
            }
        } catch (const std::bad_alloc&) {
            state.prompt = Prompt::None;
            state.message = "Out of memory: nothing changed";
        }
        if (action == EditorAction::Quit)
            break;
        if (action == EditorAction::Redraw)
            terminal.redraw_whole();
        if (link && action == EditorAction::ToggleReloads)
            link->toggle_reloads();
    }
    terminal.close();
    return 0;
}
