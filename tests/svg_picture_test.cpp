// The SVG display: a well-formed document whose curves are the table's
// points, drawn by an SVG renderer where the screen has them.
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <png.h>
#include <string>
#include <vector>

#include "fuel_graph.h"
#include "screen_image.h"
#include "test_support.h"

namespace {

// Curve n level at 0x10 + 0x1A * n, but for a peak at point 4 of curve 3.
std::int16_t value_at(int n, int k)
{
    // Curve 0 lies at 0x10, curve 3 at 0x5E and curve 8 at 0xE0, so the levels are 26 apart and
    // each curve can be found by its height.
    return static_cast<std::int16_t>(n == 3 && k == 4 ? 0xF8 : 0x10 + 0x1A * n);
}

// fuelcols: curve n is column n.
std::string fuel_map()
{
    // The row is the point and the column is the curve, hence the swapped arguments. The map has
    // no Timing rows or heading.
    return map_text({.fuel = [](int r, int c) { return int(value_at(c, r)); }, .timing_rows = 0, .timing_heading = "", .end = "\n"});
}

std::string attribute(xmlNode* node, const char* name)
{
    // xmlGetProp returns a copy that must be freed, or null when the attribute is missing, which
    // reads here as an empty string.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// Walks siblings in the loop and children by recursion, adding a node before its children. The
// results are thus in document order, which is why the inner svg element is svgs[1] and the root
// svgs[0].
void collect(xmlNode* node, const char* element, std::vector<xmlNode*>& found)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(element)) == 0)
            found.push_back(node);
        collect(node->children, element, found);
    }
}

struct Point {
    double x;
    double y;
};

std::vector<Point> points_of(const std::string& text)
{
    std::vector<Point> points;
    double x, y;
    int used = 0;
    // %n stores how many characters were used and is not counted in the result, so a full pair
    // gives 2. From "1.5,2.5 3,4" the first pass uses 7 characters and the second 4, space
    // included. Reading stops at the first text that is no pair, so a malformed list comes out
    // short.
    for (const char* at = text.c_str(); std::sscanf(at, " %lf,%lf%n", &x, &y, &used) == 2; at += used)
        points.push_back({x, y});
    return points;
}

std::string write_svg(const ScratchDir& dir, const char* colours, const std::string& map_name = "map.txt")
{
    std::string map = dir.file(map_name, fuel_map());
    std::string path = dir.path() + "/graph.svg";
    RunOptions options;
    // The display is chosen through the environment, and the picture goes to path, which is why
    // standard output must be empty.
    options.env = {"MAPTOOLS_DISPLAY=svg:" + path, std::string("MAPTOOLS_COLOURS=") + colours};
    ProgramRun run = run_program(FUELCOLS_PATH, {map}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    return path;
}

// width stays 0 unless the whole picture was read, so a caller must check it before calling at,
// which does no range check.
struct Rendered {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(int x, int y) const { return &rgb[3 * (std::size_t(y) * std::size_t(width) + std::size_t(x))]; }
};

Rendered render(const ScratchDir& dir, const std::string& svg)
{
    std::string png = dir.path() + "/rendered.png";
    // The SVG is drawn by a program outside the tools, so what is checked is what a viewer of the
    // file would see.
    ProgramRun run = run_program("/usr/bin/rsvg-convert", {"-o", png, svg});
    EXPECT_EQ(run.status, 0) << "rsvg-convert (librsvg2-bin): " << run.err;
    Rendered out;
    png_image image {};
    // libpng's simplified reader needs the version set in an otherwise zeroed structure before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str()))
        return out;
    // The format must be chosen before PNG_IMAGE_SIZE, which works out the bytes from it: three
    // per pixel here.
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // The size is stored only after a full read, so a failure leaves width at 0.
    if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        out.width = int(image.width);
        out.height = int(image.height);
    }
    return out;
}

// The rendered document's pixel that shows the middle of screen pixel (x, y):
// the graph stands 40 pixels in and 40 down, each screen row 2.4 pixels tall.
const unsigned char* screen_pixel(const Rendered& picture, int x, int y)
{
    // Screen row 100 gives 40 + 100.5 * 2.4 = 281.2, so picture row 281. The half aims at the
    // middle of the row, away from its blended edges.
    return picture.at(40 + x, int(40 + (y + 0.5) * 2.4));
}

testing::AssertionResult is_colour(const unsigned char* got, const unsigned char* want)
{
    // A channel may differ by up to 8. On failure the message gives both colours in full.
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(got[i]) - int(want[i])) > 8)
            return testing::AssertionFailure() << "is " << int(got[0]) << "," << int(got[1]) << "," << int(got[2])
                                               << ", not " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
    return testing::AssertionSuccess();
}

}

TEST(SvgPicture, CurvesAreTheTablesPointsAtTheScreensCoordinates)
{
    for (const char* colours : {"2", "16"}) {
        SCOPED_TRACE(std::string("MAPTOOLS_COLOURS=") + colours);
        ScratchDir dir;
        // A name with XML's own characters in it.
        std::string path = write_svg(dir, colours, "a<b>&\"c\".txt");
        // No recovery option is given, so a document that is not well formed comes back as null.
        // XML_PARSE_NONET keeps the parser off the network.
        xmlDoc* document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
        ASSERT_NE(document, nullptr) << "well-formed XML";
        xmlNode* root = xmlDocGetRootElement(document);
        EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "svg");
        EXPECT_STREQ(reinterpret_cast<const char*>(root->ns->href), "http://www.w3.org/2000/svg");

        std::vector<xmlNode*> polylines;
        collect(root, "polyline", polylines);
        // An ASSERT, because the loop below indexes nine elements.
        ASSERT_EQ(polylines.size(), 9u);
        for (int n = 0; n < 9; ++n) {
            xmlNode* curve = polylines[std::size_t(n)];
            EXPECT_EQ(attribute(curve, "id"), "curve-" + std::to_string(n));
            std::vector<Point> points = points_of(attribute(curve, "points"));
            ASSERT_EQ(points.size(), 9u) << "curve " << n;
            for (int k = 0; k < 9; ++k) {
                // The added half puts the point in the middle of its screen pixel instead of on
                // the corner.
                EXPECT_EQ(points[std::size_t(k)].x, graph_x(k, HIRES_WIDTH) + 0.5) << "curve " << n << ", point " << k;
                EXPECT_EQ(points[std::size_t(k)].y, graph_y(value_at(n, k), HIRES_HEIGHT) + 0.5)
                    << "curve " << n << ", point " << k;
            }
        }
        std::vector<xmlNode*> svgs;
        collect(root, "svg", svgs);
        ASSERT_EQ(svgs.size(), 2u) << "the document and the graph inside it";
        EXPECT_EQ(attribute(svgs[1], "viewBox"), "0 0 640 200");
        // Cross-multiplied to stay in whole numbers: 640 by 480 gives 1920 on both sides.
        EXPECT_EQ(std::stoi(attribute(svgs[1], "width")) * 3, std::stoi(attribute(svgs[1], "height")) * 4) << "4:3";
        std::vector<xmlNode*> texts;
        collect(root, "text", texts);
        std::string words;
        for (xmlNode* text : texts) {
            xmlChar* content = xmlNodeGetContent(text);
            // The bar after each text lets a search for "|8|" match only a label that is exactly
            // 8, not an 8 inside another text.
            words += reinterpret_cast<const char*>(content) + std::string("|");
            xmlFree(content);
        }
        // The file name is looked for in its plain form, because the parser has already turned the
        // escaped characters back.
        for (const char* label : {"fuelcols /", "/a<b>&\"c\".txt", "one curve per column, x = row 0 to 8", "|FF|", "|C0|", "|00|", "|8|",
                                  "|col 0|", "|col 8|"})
            EXPECT_NE(words.find(label), std::string::npos) << label << " in " << words;
        xmlFreeDoc(document);
    }
}

// Names XML forbids or that would reorder the text still give a well-formed
// document, each such character a visible '?' in the title and the heading.
TEST(SvgPicture, AnyFileNameGivesAWellFormedDocument)
{
    struct NameCase {
        const char* name;
        const char* shown;
    };
    const NameCase cases[] = {
        {"a\xEF\xBF\xBE" "b\xEF\xBF\xBF.txt", "a?b?.txt"},
        {"gpj\xE2\x80\xAE.txt", "gpj?.txt"},
        {"\xE2\x81\xA6left\xE2\x81\xA9\x01\x1b.txt", "?left???.txt"},
        {"bad\xFF\xC3.txt", "bad??.txt"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.shown);
        ScratchDir dir;
        std::string path = write_svg(dir, "2", c.name);
        xmlDoc* document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
        ASSERT_NE(document, nullptr) << "well-formed XML:\n" << read_file(path).substr(0, 400);
        std::vector<xmlNode*> titles, texts;
        collect(xmlDocGetRootElement(document), "title", titles);
        collect(xmlDocGetRootElement(document), "text", texts);
        ASSERT_EQ(titles.size(), 1u);
        ASSERT_FALSE(texts.empty());
        // The title and the first text, which is the heading, must both show the replaced name.
        for (xmlNode* node : {titles[0], texts[0]}) {
            xmlChar* content = xmlNodeGetContent(node);
            std::string text = reinterpret_cast<const char*>(content);
            xmlFree(content);
            // The slash ties the match to the start of the file name, so an extra character before
            // it would be noticed.
            EXPECT_NE(text.find(std::string("/") + c.shown), std::string::npos) << text;
            for (const char* hidden : {"\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x81\xA9", "\xEF\xBF\xBE"})
                EXPECT_EQ(text.find(hidden), std::string::npos) << text;
        }
        xmlFreeDoc(document);
    }
}

TEST(SvgPicture, RendererDrawsFrameGridAndCurvesWhereTheScreenHasThem)
{
    const unsigned char black[3] = {0, 0, 0};
    for (const char* colours : {"2", "16"}) {
        SCOPED_TRACE(std::string("MAPTOOLS_COLOURS=") + colours);
        // Of the two settings only "16" begins with '1'.
        bool coloured = colours[0] == '1';
        // With two colours everything drawn is palette entry 15, so the same checks serve both
        // settings.
        auto shown = [&](int index) { return STANDARD_PALETTE[coloured ? index : 15]; };
        ScratchDir dir;
        Rendered picture = render(dir, write_svg(dir, colours));
        // Stops here if nothing was rendered, since the checks below read pixels by index.
        ASSERT_GT(picture.width, 0);
        // The graph fills columns 40 to 679 and rows 40 to 519; the rest is left for labels and
        // margins.
        EXPECT_EQ(picture.width, 760);
        EXPECT_EQ(picture.height, 548);

        EXPECT_TRUE(is_colour(screen_pixel(picture, 0, 120), shown(FRAME_COLOR))) << "frame, left edge";
        // The frame ends at column 632, eight steps of 79, and not at the screen's last column.
        EXPECT_TRUE(is_colour(screen_pixel(picture, 632, 30), shown(FRAME_COLOR))) << "frame, right edge";
        EXPECT_TRUE(is_colour(screen_pixel(picture, 300, 0), shown(FRAME_COLOR))) << "frame, top edge";
        EXPECT_TRUE(is_colour(screen_pixel(picture, 300, 199), shown(FRAME_COLOR))) << "frame, bottom edge";
        // The grid line of 80 is a dot at x = 7, 15, ...; between them the background.
        EXPECT_TRUE(is_colour(screen_pixel(picture, 23, 100), shown(GRID_COLOR))) << "grid dot";
        // Column 20 lies between the dots at 15 and 23.
        EXPECT_TRUE(is_colour(screen_pixel(picture, 20, 100), black)) << "between grid dots";
        // The vertical grid line at index 1 has dots on rows 196, 192, ... from the bottom.
        EXPECT_TRUE(is_colour(screen_pixel(picture, 79, 180), shown(GRID_COLOR))) << "vertical grid dot";
        // Row 178 lies between the dots at 180 and 176.
        EXPECT_TRUE(is_colour(screen_pixel(picture, 79, 178), black)) << "between vertical grid dots";
        // This point is left of the graph and below it, so it shows the document's own background.
        EXPECT_TRUE(is_colour(picture.at(3, 540), black)) << "background";
        for (int n = 0; n < 9; ++n) {
            // Curve 3 has the peak and so is not level at column 200; it is checked on its own
            // after the loop.
            if (n == 3)
                continue;
            // The other curves are level, so the height of point 0 holds at column 200 too.
            int y = graph_y(value_at(n, 0), HIRES_HEIGHT);
            EXPECT_TRUE(is_colour(screen_pixel(picture, 200, y), shown(curve_color(n)))) << "curve " << n;
            // Three screen rows are 7.2 picture pixels, which is clear of the line; a curve drawn
            // too thick would fail here.
            EXPECT_TRUE(is_colour(screen_pixel(picture, 200, y + 3), black)) << "under curve " << n;
        }
        // Curve 3 rises to F8 at point 4, above the others.
        EXPECT_TRUE(is_colour(screen_pixel(picture, 316, graph_y(0xF8, HIRES_HEIGHT)), shown(curve_color(3))));
    }
}
