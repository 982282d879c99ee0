// The kitty graphics protocol's and iTerm2's inline images of the screen.
#include <gtest/gtest.h>
#include <string>

#include "base64.h"
#include "escape_sequences.h"
#include "image_protocols.h"
#include "terminal_output.h"

TEST(ImageProtocols, PngOfTheScreenInKittyChunksAndInlineForIterm2)
{
    GraphicsSurface screen = sample_screen();
    std::string base64 = base64_png(screen);
    ASSERT_FALSE(base64.empty());
    EXPECT_EQ(base64.size() % 4, 0u);
    // Decoding the text and comparing it with the screen checks the picture itself, not just the
    // form of the encoding.
    EXPECT_EQ(framed_png_mismatches(from_base64(base64), screen), 0);

    // Kitty: escape sequences of at most 4096 payload bytes, m=1 on all but the last.
    std::string kitty = kitty_image(base64, 80, 30);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    ASSERT_EQ(kitty.rfind("\x1b_Gf=100,a=T,q=2,c=80,r=30,m=", 0), 0u);
    std::string payload;
    std::size_t at = 0;
    int chunks = 0;
    while (at < kitty.size()) {
        std::size_t semicolon = kitty.find(';', at);
        std::size_t end = kitty.find("\x1b\\", semicolon);
        // Without a terminator the lengths below would be meaningless, so the test stops here.
        ASSERT_NE(end, std::string::npos);
        std::string control = kitty.substr(at, semicolon - at);
        std::string chunk = kitty.substr(semicolon + 1, end - semicolon - 1);
        EXPECT_LE(chunk.size(), 4096u);
        // Must move on before the next check, which recognises the last chunk by its end meeting
        // the end of the text.
        at = end + 2;
        EXPECT_EQ(control.substr(control.size() - 3), at == kitty.size() ? "m=0" : "m=1");
        payload += chunk;
        ++chunks;
    }
    EXPECT_EQ(payload, base64);
    // Division rounded up: 4096 characters need one chunk, 4097 need two.
    EXPECT_EQ(chunks, static_cast<int>((base64.size() + 4095) / 4096));

    EXPECT_EQ(iterm2_image(base64, 80, 30),
              "\x1b]1337;File=inline=1;width=80;height=30;preserveAspectRatio=0:" + base64 + "\a");
}

TEST(ImageProtocols, Base64PadsTheLastGroupAndTheClipboardCarriesIt)
{
    struct Case {
        std::string_view bytes;
        const char* text;
    };
    // One, two and three bytes cover both paddings and none. The last case has a NUL, hence its
    // explicit length, and bytes above 0x7F, which must not be taken as negative.
    for (const Case& c : {Case {"", ""}, Case {"f", "Zg=="}, Case {"fo", "Zm8="}, Case {"foo", "Zm9v"},
                          Case {std::string_view("\xff\x00\x80\x7f", 4), "/wCAfw=="}})
        EXPECT_EQ(base64(c.bytes), c.text) << c.bytes.size() << " bytes";
    EXPECT_EQ(clipboard_text("10\t20"), "\x1b]52;c;MTAJMjA=\a");
}
