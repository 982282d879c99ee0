// Sixel pictures of the screen, decoded by libsixel.
#include <cstdlib>
#include <gtest/gtest.h>
#include <sixel/sixel.h>
#include <string>

#include "picture_layout.h"
#include "screen_image.h"
#include "sixel_picture.h"
#include "terminal_output.h"
#include "test_support.h"

TEST(SixelPicture, DecodesToTheScreenAtFourToThree)
{
    // One screen of each kind, so the encoder is checked with and without colours.
    const GraphicsSurface screens[] = {sample_screen(), sample_colour_screen()};
    for (const GraphicsSurface& screen : screens) {
        // All three sizes are 4:3: the screen's own width, half of it, and a width that is no
        // whole multiple of it.
        for (auto [width, height] : {std::pair{640, 480}, std::pair{320, 240}, std::pair{1000, 750}}) {
            SCOPED_TRACE(::testing::Message() << width << " by " << height << ", mode " << screen.mode());
            std::string data = encode_sixel(screen, width, height);
            ASSERT_FALSE(data.empty());
            DecodedSixel decoded = decode_sixel(data, screen);
            ASSERT_TRUE(decoded.decoded);
            ASSERT_EQ(decoded.width, width);
            ASSERT_EQ(decoded.height, height);
            EXPECT_EQ(decoded.mismatches, 0);
            if (width >= 640) {
                // Enlarged, every screen row stands on 2 or more picture rows, nearest first.
                EXPECT_EQ(source_row(height - 1, height, 200), 199);
            }
        }
    }
}

TEST(SixelPicture, ColourScreenAtFullWidthShowsEachPixelsColour)
{
    GraphicsSurface screen = sample_colour_screen();
    // With the margins added on both sides, the graph inside is exactly 640 by 480: one picture
    // column per screen column and 2.4 picture rows per screen row.
    std::string data = encode_sixel(screen, 640 + 2 * MARGIN_X, 480 + 2 * MARGIN_Y);
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0, height = 0, colors = 0;
    // The raw decoder gives one palette index per pixel and a palette of three bytes per colour.
    // The caller must free both buffers.
    ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()), &pixels,
                               &width, &height, &palette, &colors, nullptr),
              SIXEL_OK);
    ASSERT_EQ(width, 640 + 2 * MARGIN_X);
    ASSERT_EQ(height, 480 + 2 * MARGIN_Y);
    int wrong = 0;
    std::array<int, 16> seen {};
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const unsigned char* rgb = palette + 3 * pixels[(y + MARGIN_Y) * width + x + MARGIN_X];
            // Picture row 5 shows screen row 5 * 200 / 480 = 2.
            const unsigned char* want = STANDARD_PALETTE[screen.pixel(x, y * 200 / 480)];
            // Sixel colours are given in percent, so a channel can come back slightly off.
            // Channels are counted here, not pixels.
            for (int i = 0; i < 3; ++i)
                wrong += std::abs(int(rgb[i]) - int(want[i])) > 3;
            ++seen[screen.pixel(x, y * 200 / 480)];
        }
    }
    free(pixels);
    free(palette);
    EXPECT_EQ(wrong, 0);
    // Without this, a screen lacking some of these colours would pass the comparison without
    // testing them.
    for (int colour : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15})
        EXPECT_GT(seen[static_cast<std::size_t>(colour)], 0) << "colour " << colour << " is on the screen";
}
