// fuelcols and fuelrows: draw the fuel table of a map text file as nine
// curves, wait for Enter, return to text mode.
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "caption_units.h"
#include "definition_choice.h"
#include "display_choice.h"
#include "fatal_error.h"
#include "file_look.h"
#include "fuel_graph.h"
#include "graph_caption.h"
#include "graphics_surface.h"
#include "map_text_reading.h"
#include "program_about.h"
#include "program_start.h"
#include "viewer_input.h"

// Runs one viewer from arguments to exit: the arguments, both environment settings, the definition
// and the map are checked in turn, and only then is a graphics mode set and the graph drawn,
// captioned and presented. A refused run therefore reports its error before gfx_set_mode is first
// called. The build picks the viewer through two macros that must agree: VIEWER_ORIENTATION steers
// the curves and the caption, VIEWER_PER_ROW the name and help text.
constexpr CurveOrientation ORIENTATION = CurveOrientation::VIEWER_ORIENTATION;

static constexpr ProgramAbout ABOUT = {
#if VIEWER_PER_ROW
    "fuelrows", "fuelrows TextFile\n",
    "Draws the fuel table of the map text file as nine curves, one per row, on the\n"
    "terminal (or into a picture file), and waits for Enter.\n",
#else
    "fuelcols", "fuelcols TextFile\n",
    "Draws the fuel table of the map text file as nine curves, one per column, on the\n"
    "terminal (or into a picture file), and waits for Enter.\n",
#endif
    "",
    "  MAPTOOLS_DISPLAY  where the graph goes: terminal[:braille|sixel|kitty|iterm2],\n"
    "                    pbm:PATH, png:PATH, svg:PATH (- for standard output), none\n"
    "  MAPTOOLS_COLOURS  2 (the default) or 16\n"
    "  MAPTOOLS_ANSWER_MS  how long to wait for the terminal's answers (400)\n"
    "  MAPTOOLS_DEFINITION  what the tables mean (TOML): the labels in breakpoints and units\n"};

static TextInput map_input;
static FuelFill fuel;
static MapDefinition definition;

int main(int argc, char** argv)
{
    start_program(argc, argv);
    // Comes before the argument count, since a lone help option also makes argc 2 and would be
    // taken for a file name.
    answer_help_or_version(argc, argv, ABOUT);
    if (argc != 2)
        fatal_error(SuiteFailure::InvalidArgument, "Required parameter is Inputfile");
    // An unset variable reaches make_display as null; a null display coming back means the setting
    // was refused.
    std::unique_ptr<Display> display = make_display(std::getenv("MAPTOOLS_DISPLAY"));
    if (!display)
        fatal_error(SuiteFailure::InvalidArgument, (std::string("Unknown MAPTOOLS_DISPLAY (") + DISPLAY_CHOICES + ")").c_str());
    int mode = graph_mode(std::getenv("MAPTOOLS_COLOURS"));
    if (mode == 0)
        fatal_error(SuiteFailure::InvalidArgument, "Unknown MAPTOOLS_COLOURS (2, 16)");
    // A refused definition ends the run before the map is read or the screen switched.
    load_program_definition(nullptr, definition);

    if (!open_text_input(map_input, argv[1]))
        fatal_error(SuiteFailure::NoSuchFile, "Could not open input file");
    // Needs the open descriptor, so it follows the open, and it must precede present, or the
    // picture could replace the map it was drawn from.
    if (picture_replaces_input(std::getenv("MAPTOOLS_DISPLAY"), map_input.fd))
        fatal_error(SuiteFailure::InvalidArgument, "Input file is picture file");
    if (!read_fuel_table(map_input, fuel)) {
        // Looks at the file again by name for a likelier cause; with or without one, the run ends
        // with the same message and failure code.
        std::string reason = look_reason(look_of_file(argv[1]), "a map text file");
        if (!reason.empty())
            fatal_report(static_cast<int>(SuiteFailure::NoSuchFile), "Could not locate all fuel data in input file",
                         reason.c_str(), "");
        fatal_error(SuiteFailure::NoSuchFile, "Could not locate all fuel data in input file");
    }
    close_text_input(map_input);

    static GraphicsSurface surface(display.get());
    gfx_set_mode(surface, mode);
    // Asked after the mode is set, so the curves are sized to that mode's pixels.
    VideoConfig config = gfx_video_config(surface);
    draw_fuel_graph(surface, fuel.table, ORIENTATION, config.num_xpixels, config.num_ypixels);
    GraphCaption caption = graph_caption(ORIENTATION == CurveOrientation::PerColumn ? "fuelcols" : "fuelrows",
                                         argv[1], ORIENTATION, fuel.table);
    // Reworks the caption in place, so it must run before the display is given it.
    describe_in_units(caption, ORIENTATION, definition.fuel);
    display->describe(caption);
    display->present(surface);

    // If the bytes typed ahead already hold a line feed, this returns without reading standard
    // input.
    wait_for_enter(STDIN_FILENO, display->take_typed_ahead());

    gfx_set_mode(surface, MODE_EGA_LOW);
    gfx_set_mode(surface, MODE_TEXT);
    // Checked once text mode is back, so the message doesn't land on the graph.
    if (display->failure() != 0)
        fatal_host_error(display->failure(), "Could not write the picture");
    return 0;
}
