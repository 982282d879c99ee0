// What the terminal answers, the picture chosen from it, and the plan and
// bytes of each picture at any size a terminal can report.
#include <gtest/gtest.h>
#include <sixel/sixel.h>
#include <string>

#include "fuel_graph.h"
#include "terminal_capabilities.h"
#include "picture_layout.h"
#include "terminal_picture.h"

namespace {

// Feeds canned terminal replies and terminal sizes to the functions that read answers, choose a
// picture and plan its size, then checks the results and the encoded bytes. The answer test takes
// a reply string through read_terminal_answers and choose_picture and, where a size is expected,
// on to plan_picture for one large terminal. The plan tests start from sizes and sixel limits
// instead and check shape, fit and bounds. The last one also encodes a drawn graph in each form
// and decodes the largest sixel with libsixel. Picture names serve the comparisons and failure
// messages.
const char* name_of(TerminalPicture picture)
{
    switch (picture) {
    case TerminalPicture::Automatic: return "automatic";
    case TerminalPicture::Braille: return "braille";
    case TerminalPicture::Sixel: return "sixel";
    case TerminalPicture::Kitty: return "kitty";
    case TerminalPicture::Iterm2: return "iterm2";
    case TerminalPicture::None: return "none";
    }
    return "?";
}

// The table runs from 0x20 to 0xD8 (32 + 8 * 18 + 8 * 5 = 216), so no value sits at either end of
// the byte range.
GraphicsSurface graph_screen()
{
    FuelTable table;
    for (std::size_t r = 0; r < 9; ++r)
        for (std::size_t c = 0; c < 9; ++c)
            table[r][c] = static_cast<std::int16_t>(0x20 + r * 0x12 + c * 5);
    GraphicsSurface surface;
    gfx_set_mode(surface, MODE_HIRES);
    draw_fuel_graph(surface, table, CurveOrientation::PerColumn, HIRES_WIDTH, HIRES_HEIGHT);
    return surface;
}

// 400 by 150 cells of 20 by 40 pixels: room for far more than any limit.
constexpr TerminalSize LARGE = {400, 150, 8000, 6000};

}

TEST(TerminalAnswers, ChooseThePictureItsSizeAndHandOnTheTypeAhead)
{
    // received is raw terminal input, replies and keystrokes mixed. complete is expected true
    // exactly in the rows that hold a whole ESC [ ? ... c reply, the device attributes, whatever
    // else has or has not arrived.
    struct AnswerCase {
        const char* name;
        std::string received;
        bool utf8;
        bool complete;
        TerminalPicture picture;
        std::int64_t width, height; // of the picture on the large terminal; 0 for braille
        std::string type_ahead;
    };
    const std::string OK = "\x1b_Gi=31;OK\x1b\\";
    // A limit of 1920 by 1080 is bound by its height, 1080 * 4 / 3 = 1440; one of 800 by 1000 by
    // its width, 800 * 3 / 4 = 600. Numbers too long for any integer must still end at the pixel
    // bound: 2308 by 1731 is 3,995,148 pixels, while the next 4:3 step, 2312 by 1734, is
    // 4,009,008. In the limit reply the second number is a status, so 2;3;0 grants no size.
    const AnswerCase cases[] = {
        {"no answer at all", "", true, false, TerminalPicture::Braille, 0, 0, ""},
        {"attributes without sixel", "\x1b[?62;22c", true, true, TerminalPicture::Braille, 0, 0, ""},
        {"tmux", "\x1b[?1;2c", true, true, TerminalPicture::Braille, 0, 0, ""},
        {"sixel without a limit", "\x1b[?62;4;22c", true, true, TerminalPicture::Sixel, 1000, 750, ""},
        {"sixel and its limit", "\x1b[?2;0;1920;1080S\x1b[?63;4c", true, true, TerminalPicture::Sixel, 1440, 1080, ""},
        {"a narrow limit", "\x1b[?2;0;800;1000S\x1b[?62;4c", true, true, TerminalPicture::Sixel, 800, 600, ""},
        {"a limit beyond the bound", "\x1b[?2;0;99999999999999999999;99999999999S\x1b[?62;4c", true, true,
         TerminalPicture::Sixel, 2308, 1731, ""},
        {"limit refused", "\x1b[?2;3;0S\x1b[?62;4c", true, true, TerminalPicture::Sixel, 1000, 750, ""},
        {"limit too small for a picture", "\x1b[?2;0;32;32S\x1b[?62;4c", true, true, TerminalPicture::Braille, 0, 0, ""},
        {"4 is no sub-string match", "\x1b[?62;42;14c", true, true, TerminalPicture::Braille, 0, 0, ""},
        {"kitty", OK + "\x1b[?62;4c", true, true, TerminalPicture::Kitty, 648, 486, ""},
        {"kitty refusing", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;4c", true, true, TerminalPicture::Sixel, 1000, 750,
         ""},
        {"Enter typed before", "\n\x1b[?62;4c", true, true, TerminalPicture::Sixel, 1000, 750, "\n"},
        {"keys between the answers", "ab" + OK + "\r\x1b[?2;0;800;600S x\x1b[?1;2c", true, true, TerminalPicture::Kitty,
         648, 486, "ab\r x"},
        {"an arrow key is no answer", "\x1b[A\x1bOB\x1b[?62c", true, true, TerminalPicture::Braille, 0, 0,
         "\x1b[A\x1bOB"},
        {"Escape typed at the end", "\x1b[?62c\x1b", true, true, TerminalPicture::Braille, 0, 0, "\x1b"},
        {"cut short at the end", "\x1b[?62;4", true, false, TerminalPicture::Braille, 0, 0, ""},
        {"kitty reply cut short", "\x1b_Gi=31;O", true, false, TerminalPicture::Braille, 0, 0, ""},
        {"cut by another answer", "\x1b[?62;4\x1b[?1;2c", true, true, TerminalPicture::Braille, 0, 0, ""},
        {"a line feed inside an answer is a key", "\x1b[?6\n\x1b[?1;2c", true, true, TerminalPicture::Braille, 0, 0,
         "\n"},
        {"other strings are answers", "\x1bP1$r0m\x1b\\\x1b]11;rgb:0/0/0\a\x1b[?62c", true, true,
         TerminalPicture::Braille, 0, 0, ""},
        {"no braille outside UTF-8", "\x1b[?62c", false, true, TerminalPicture::None, 0, 0, ""},
        {"but sixel still", "\x1b[?62;4c", false, true, TerminalPicture::Sixel, 1000, 750, ""},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answers_complete(c.received), c.complete);
        TerminalAnswers answers = read_terminal_answers(c.received);
        TerminalPicture picture = choose_picture(answers, false, c.utf8);
        EXPECT_STREQ(name_of(picture), name_of(c.picture));
        EXPECT_EQ(answers.type_ahead, c.type_ahead);
        // Width 0 marks the rows that end in braille or in no picture, for which the table gives
        // no size to compare.
        if (c.width != 0) {
            PicturePlan plan = plan_picture(picture, LARGE, answers.sixel_limit);
            EXPECT_EQ(plan.width, c.width);
            EXPECT_EQ(plan.height, c.height);
        }
    }
    // Known from the environment, iTerm2 comes before sixel but after kitty.
    EXPECT_EQ(choose_picture(read_terminal_answers("\x1b[?62;4c"), true, true), TerminalPicture::Iterm2);
    EXPECT_EQ(choose_picture(read_terminal_answers("\x1b_Gi=31;OK\x1b\\\x1b[?62c"), true, true), TerminalPicture::Kitty);
}

TEST(TerminalAnswers, TermThatTakesNoEscapeSequences)
{
    // The cast gives the null the same type as the strings; a bare nullptr in the list would leave
    // the compiler without one element type to deduce.
    for (const char* term : {static_cast<const char*>(nullptr), "", "dumb", "linux", "linux-16color"})
        EXPECT_FALSE(term_draws(term)) << (term ? term : "unset");
    // "linuxish" pins how the console is matched: "linux" alone or followed by a dash is refused,
    // but a longer word that merely begins that way is not.
    for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "vt340", "linuxish"})
        EXPECT_TRUE(term_draws(term)) << term;
}

TEST(TerminalAnswers, BrailleShowsInUtf8OffTheLinuxConsole)
{
    struct Case {
        const char* term;
        bool utf8;
        bool shows;
    };
    for (const Case& c : {Case {"xterm-256color", true, true}, Case {"linuxish", true, true},
                          Case {"xterm-256color", false, false}, Case {"linux", true, false},
                          Case {"linux-16color", true, false}})
        EXPECT_EQ(shows_braille(c.term, c.utf8), c.shows) << c.term << (c.utf8 ? " in UTF-8" : "");
}

TEST(PicturePlan, FitsTheWindowAndTheLimitAtFourToThree)
{
    const TerminalSize sizes[] = {
        {80, 24, 0, 0}, {80, 24, 640, 480}, {200, 60, 1200, 780}, {100, 30, 1000, 600}, {30, 100, 300, 2000},
    };
    const SixelLimit limits[] = {DEFAULT_SIXEL_LIMIT, {4096, 4096}, {640, 2000}};
    for (const TerminalSize& size : sizes) {
        for (const SixelLimit& limit : limits) {
            SCOPED_TRACE(::testing::Message() << size.columns << " by " << size.rows << " cells, " << size.x_pixels
                                              << " by " << size.y_pixels << " px, limit " << limit.width);
            PicturePlan plan = plan_picture(TerminalPicture::Sixel, size, limit);
            // A terminal that reports no pixels is taken to have cells of 10 by 20. For 80 by 24
            // cells that leaves 23 * 20 = 460 pixels of height and 800 of width, so the plan is
            // 612 by 459; the next step, 616 by 462, is too high.
            int cell_width = size.x_pixels ? size.x_pixels / size.columns : 10;
            int cell_height = size.y_pixels ? size.y_pixels / size.rows : 20;
            // Multiplying across keeps the 4:3 test exact in integers, which also means that width
            // is a multiple of 4 and height a multiple of 3.
            EXPECT_EQ(plan.width * 3, plan.height * 4);
            EXPECT_LE(plan.width, limit.width);
            EXPECT_LE(plan.height, limit.height);
            EXPECT_LE(plan.height, (size.rows - 1) * cell_height) << "one row kept free";
            EXPECT_LE(plan.width, size.columns * cell_width);
            EXPECT_LE(plan.cells.column + plan.cells.columns, size.columns);
            // As large as fits: one more step of 4 by 3 would not.
            bool larger_fits = (plan.height + 3) <= (size.rows - 1) * cell_height &&
                               plan.width + 4 <= size.columns * cell_width && plan.width + 4 <= limit.width &&
                               plan.height + 3 <= limit.height;
            EXPECT_FALSE(larger_fits);
        }
    }
}

TEST(PicturePlan, HugeTerminalGetsBoundedWorkInEveryForm)
{
    GraphicsSurface screen = graph_screen();
    const TerminalSize huge[] = {
        {4095, 2047, 4095 * 16, 2047 * 32}, // 16 by 32 pixel cells
        {65535, 65535, 65535, 65535},       // the most the kernel's sizes hold
        {65535, 65535, 0, 0},
    };
    // The second limit is far beyond any window here, so it leaves the pixel bound to hold the
    // work down.
    const SixelLimit limits[] = {DEFAULT_SIXEL_LIMIT, {1'000'000'000, 1'000'000'000}};
    for (const TerminalSize& size : huge) {
        for (TerminalPicture picture :
             {TerminalPicture::Sixel, TerminalPicture::Kitty, TerminalPicture::Iterm2, TerminalPicture::Braille}) {
            for (const SixelLimit& limit : limits) {
                SCOPED_TRACE(::testing::Message() << name_of(picture) << " on " << size.columns << " by " << size.rows
                                                  << ", limit " << limit.width);
                PicturePlan plan = plan_picture(picture, size, limit);
                EXPECT_GT(plan.width, 0);
                EXPECT_GT(plan.height, 0);
                EXPECT_LE(plan.width * plan.height, MAX_PICTURE_PIXELS);
                EXPECT_LE(plan.cells.column + plan.cells.columns, size.columns);
                // Strictly less, because one row must stay free below or above the picture.
                EXPECT_LT(plan.cells.rows, size.rows);
                // Just one combination is decoded in full: the huge window with the huge limit,
                // where neither the window nor the sixel limit is what stops the picture growing.
                // The other combinations check the byte count alone, which keeps the test quick.
                if (picture == TerminalPicture::Sixel && size.columns == 4095 && limit.width > 10'000) {
                    // The largest 4:3 graphic within the bound, decoded whole.
                    EXPECT_EQ(plan.width, 2308);
                    EXPECT_EQ(plan.height, 1731);
                    std::string bytes = terminal_picture(picture, screen, plan);
                    EXPECT_LE(std::int64_t(bytes.size()), MAX_PICTURE_PIXELS);
                    // The encoded picture may open with other sequences, such as cursor placement,
                    // while the decoder is handed data from the sixel introducer ESC P onward.
                    std::size_t start = bytes.find("\x1bP");
                    ASSERT_NE(start, std::string::npos);
                    unsigned char* pixels = nullptr;
                    unsigned char* palette = nullptr;
                    int width = 0, height = 0, colours = 0;
                    ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(bytes.data() + start),
                                               int(bytes.size() - start), &pixels, &width, &height, &palette, &colours,
                                               nullptr),
                              SIXEL_OK);
                    // libsixel allocated both buffers and leaves them to the caller to free.
                    free(pixels);
                    free(palette);
                    EXPECT_EQ(width, plan.width);
                    EXPECT_EQ(height, plan.height);
                } else {
                    EXPECT_LE(std::int64_t(terminal_picture(picture, screen, plan).size()), MAX_PICTURE_PIXELS);
                }
            }
        }
    }
}
