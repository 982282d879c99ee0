// The viewers with MAPTOOLS_DEFINITION: the words around the graph in
// breakpoints and units, the picture itself as without one.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <string>
#include <vector>

#include "caption_units.h"
#include "label_layout.h"
#include "terminal_labels.h"
#include "test_support.h"

namespace {

// Checks that a table definition changes the words around the viewers' graph and leaves the
// picture alone. One group of tests calls describe_in_units on captions built from a table in
// memory, and lays one of them out as terminal labels. The other runs the built viewers on files
// in a scratch directory, names the definition in the environment and reads back the SVG, the raw
// image or the error text. Map and definition exist both as text for the programs and as structs
// for the library calls, and the two forms have to agree, because both groups expect the same
// strings.
const char* const definition_text = R"([fuel]
name = "Injector duty"
unit = "%"
scale = 0.4
[fuel.rows]
name = "Throttle"
unit = "%"
values = [0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5, 100]
[fuel.columns]
name = "Engine speed"
unit = "rpm"
values = [750, 1500, 2250, 3000, 3750, 4500, 5250, 6000, 6750]
)";

// Cells run from 0x30 at row 0, column 0 to 0x30 + 0x80 + 0x10 = 0xC0 at row 8, column 8, which is
// the range the expected captions quote.
std::string fuel_map()
{
    return map_text({.fuel = [](int r, int c) { return 0x30 + 0x10 * r + 2 * c; },
                     .timing_rows = 0,
                     .timing_heading = "",
                     .end = "\n"});
}

// Uses the same cell formula as fuel_map. Change both together, or the captions made in memory and
// those made by the programs will quote different ranges.
FuelTable fuel_table()
{
    FuelTable table {};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            table[r][c] = static_cast<std::int16_t>(0x30 + 0x10 * r + 2 * c);
    return table;
}

// Written out by hand instead of parsed from definition_text, so the caption tests do not depend
// on the parser. Each axis has nine breakpoints, one for each row or column of the table.
TableDefinition fuel_definition()
{
    TableDefinition fuel;
    fuel.given = true;
    fuel.name = "Injector duty";
    fuel.unit = "%";
    fuel.scale = 0.4;
    fuel.scaled = true;
    fuel.rows = {"Throttle", "%", {0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5, 100}};
    fuel.columns = {"Engine speed", "rpm", {750, 1500, 2250, 3000, 3750, 4500, 5250, 6000, 6750}};
    return fuel;
}

// Every <text> of the document, as id (if any) and its text.
std::vector<std::pair<std::string, std::string>> svg_texts(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> texts;
    xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    // A fatal gtest assertion cannot be used in a function that returns a value, so a failed parse
    // is recorded here and the empty list is returned just below.
    EXPECT_NE(doc, nullptr) << "well-formed";
    if (!doc)
        return texts;
    // Each stack entry is the first node of a chain of siblings. The inner loop walks the chain
    // and pushes the first child of the nodes it passes, so texts may come out in another order
    // than in the document.
    std::vector<xmlNode*> stack {xmlDocGetRootElement(doc)};
    while (!stack.empty()) {
        xmlNode* node = stack.back();
        stack.pop_back();
        for (; node; node = node->next) {
            if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST "text") == 0) {
                // A missing attribute gives null, which is stored as an empty id. Both strings are
                // copies owned by the caller, hence the two xmlFree calls.
                xmlChar* id = xmlGetProp(node, BAD_CAST "id");
                xmlChar* content = xmlNodeGetContent(node);
                texts.emplace_back(id ? reinterpret_cast<const char*>(id) : "", reinterpret_cast<const char*>(content));
                xmlFree(id);
                xmlFree(content);
            } else if (node->children) {
                stack.push_back(node->children);
            }
        }
    }
    xmlFreeDoc(doc);
    return texts;
}

// Id and text must both match exactly. Pass an empty id to look for a text that carries none.
bool has_text(const std::vector<std::pair<std::string, std::string>>& texts, const std::string& id,
              const std::string& text)
{
    for (const auto& [i, t] : texts)
        if (i == id && t == text)
            return true;
    return false;
}

}

TEST(DescribeInUnits, NamesAxesCurvesAndRange)
{
    FuelTable table = fuel_table();
    GraphCaption columns = graph_caption("fuelcols", "map.txt", CurveOrientation::PerColumn, table);
    // With one curve per column, the engine speeds become the curve names and the throttle
    // breakpoints the x index. The range follows from the scale: 0x30 is 48 and 48 * 0.4 = 19.2,
    // 0xC0 is 192 and 192 * 0.4 = 76.8.
    describe_in_units(columns, CurveOrientation::PerColumn, fuel_definition());
    EXPECT_EQ(columns.title, "fuelcols map.txt: curves: Engine speed (rpm), x: Throttle (%); "
                             "Injector duty values 30 to C0 (19.2 to 76.8 %); 0 at or below 00, 0 at FF");
    EXPECT_EQ(columns.names[0], "750 rpm");
    EXPECT_EQ(columns.short_names[8], "6750");
    EXPECT_EQ(columns.index[1], "12.5");

    GraphCaption rows = graph_caption("fuelrows", "map.txt", CurveOrientation::PerRow, table);
    // With one curve per row the two axes swap roles: throttle names the curves and engine speed
    // labels the points.
    describe_in_units(rows, CurveOrientation::PerRow, fuel_definition());
    EXPECT_EQ(rows.pieces[0], "curves: Throttle (%), x: Engine speed (rpm)");
    EXPECT_EQ(rows.names[1], "12.5 %");
    EXPECT_EQ(rows.index[8], "6750");

    // Axes without breakpoints keep the indexes and names.
    TableDefinition scaled_only;
    scaled_only.given = true;
    // 48 * 0.5 = 24 and 192 * 0.5 = 96. No unit is set, so the brackets hold bare numbers.
    scaled_only.scale = 0.5;
    GraphCaption plain = graph_caption("fuelcols", "map.txt", CurveOrientation::PerColumn, table);
    GraphCaption described = plain;
    describe_in_units(described, CurveOrientation::PerColumn, scaled_only);
    EXPECT_EQ(described.pieces[0], "curves: column, x: row");
    EXPECT_EQ(described.pieces[1], "values 30 to C0 (24 to 96)");
    EXPECT_EQ(described.names, plain.names);
    EXPECT_EQ(described.index, plain.index);

    GraphCaption untouched = plain;
    describe_in_units(untouched, CurveOrientation::PerColumn, TableDefinition {});
    EXPECT_EQ(untouched.title, plain.title);
}

TEST(DescribeInUnits, TerminalLabelsFitOrFallBack)
{
    FuelTable table = fuel_table();
    GraphCaption caption = graph_caption("fuelrows", "map.txt", CurveOrientation::PerRow, table);
    describe_in_units(caption, CurveOrientation::PerRow, fuel_definition());
    CurveEnds ends = caption.ends;
    for (TerminalSize size : {TerminalSize {100, 22, 0, 0}, TerminalSize {44, 16, 0, 0}}) {
        LabelLayout layout = layout_labels(TerminalPicture::Braille, size, DEFAULT_SIXEL_LIMIT, ends, false);
        std::string labels = terminal_labels(layout, caption, size.columns, false);
        bool wide = size.columns == 100;
        SCOPED_TRACE(size.columns);
        // Breakpoints under the points where each fits before the next, else the indexes.
        auto spot = [](const LabelSpot& at) {
            // Cursor addresses in the escape sequence count from 1, while LabelSpot counts from 0.
            return "\x1b[" + std::to_string(at.row + 1) + ";" + std::to_string(at.column + 1) + "H";
        };
        // The escape character after the 8 proves that the label ends there and is the plain index
        // of the last point.
        EXPECT_EQ(labels.find(spot(layout.index[8]) + (wide ? "6750" : "8\x1b")) != std::string::npos, true) << labels;
        // A name too long for the room at the right is its breakpoint alone, never cut into the next line.
        EXPECT_NE(labels.find(wide ? "H87.5 %" : "H87.5"), std::string::npos) << labels;
    }
}

TEST(ViewerDefinition, SvgLabelsInBreakpointsAndUnits)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", fuel_map());
    std::string definition = dir.file("map.toml", definition_text);
    for (const char* program : {FUELCOLS_PATH, FUELROWS_PATH}) {
        bool per_column = std::string(program) == FUELCOLS_PATH;
        SCOPED_TRACE(program);
        std::string path = dir.path() + "/graph.svg";
        RunOptions options;
        options.env = {"MAPTOOLS_DISPLAY=svg:" + path, "MAPTOOLS_DEFINITION=" + definition};
        ProgramRun run = run_program(program, {map}, options);
        ASSERT_EQ(run.status, 0) << run.err;
        auto texts = svg_texts(path);
        const char* const index[] = {"0", "12.5", "25", "37.5", "50", "62.5", "75", "87.5", "100"};
        const char* const rpm[] = {"750", "1500", "2250", "3000", "3750", "4500", "5250", "6000", "6750"};
        for (int k = 0; k < 9; ++k) {
            // Labels along x carry no id, while curve names carry name-0 to name-8. For k = 1,
            // fuelcols must show 12.5 along x and "1500 rpm" as a name, fuelrows 1500 and "12.5
            // %".
            EXPECT_TRUE(has_text(texts, "", per_column ? index[k] : rpm[k])) << k;
            std::string name = per_column ? std::string(rpm[k]) + " rpm" : std::string(index[k]) + " %";
            EXPECT_TRUE(has_text(texts, "name-" + std::to_string(k), name)) << k;
        }
        std::string title = per_column ? "curves: Engine speed (rpm), x: Throttle (%)" : "curves: Throttle (%), x: Engine speed (rpm)";
        bool found = false;
        for (const auto& [id, text] : texts)
            found = found || (id == "title" && text.find(title + "; Injector duty values 30 to C0 (19.2 to 76.8 %)") != std::string::npos);
        EXPECT_TRUE(found);
    }
}

TEST(ViewerDefinition, PictureFilesStayTheBareScreen)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", fuel_map());
    std::string definition = dir.file("map.toml", definition_text);
    for (const char* display : {"MAPTOOLS_DISPLAY=pbm:-", "MAPTOOLS_DISPLAY=png:-"}) {
        RunOptions plain;
        plain.env = {display};
        RunOptions defined = plain;
        defined.env.push_back("MAPTOOLS_DEFINITION=" + definition);
        ProgramRun without = run_program(FUELCOLS_PATH, {map}, plain);
        ProgramRun with = run_program(FUELCOLS_PATH, {map}, defined);
        EXPECT_EQ(with.status, 0) << with.err;
        // Without this check, two runs that both wrote nothing would compare as equal.
        EXPECT_FALSE(with.out.empty());
        EXPECT_EQ(with.out, without.out) << display;
    }
}

TEST(ViewerDefinition, ARefusedDefinitionComesBeforeAnything)
{
    ScratchDir dir;
    std::string map = dir.file("map.txt", fuel_map());
    // The scale stands on the second line, which is the line number the message must give.
    std::string bad = dir.file("bad.toml", "[fuel]\nscale = 0\n");
    std::string picture = dir.path() + "/graph.svg";
    RunOptions options;
    options.env = {"MAPTOOLS_DISPLAY=svg:" + picture, "MAPTOOLS_DEFINITION=" + bad};
    ProgramRun run = run_program(FUELROWS_PATH, {map}, options);
    EXPECT_EQ(run.status, 22);
    EXPECT_EQ(run.err, bad + ":2: fuel.scale is 0; every byte would show as the same value: Invalid argument\r\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(names_in(dir.path()) == (std::vector<std::string> {"bad.toml", "map.txt"})) << "no picture written";
}
