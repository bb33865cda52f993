// The XPM reader on pixmaps written out as text: colour names and hex forms,
// keys, comments, several pixmaps, the list form, and broken headers that
// make no pixmap.
#include "raster/XpmReader.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

const RgbColor GREY{127, 127, 127};

class XpmReaderTest : public harness::CommandLineModeTest {
protected:
    Shown Load(const std::string& text)
    {
        const std::string path = TempFile("in.xpm", Bytes(text.begin(), text.end()));
        return Capture([&] { return reader.Load(path); });
    }

    std::vector<RgbColor> Pixels(int image = 0) const { return PixelList(reader.images[image]); }

    // One row of pixels, one colour line per value.
    RgbColor ColorOf(const std::string& value)
    {
        const Shown shown = Load("static char *x[] = {\n\"1 1 1 1\",\n\"a c " + value + "\",\n\"a\"\n};\n");
        EXPECT_TRUE(shown.ok) << value;
        return reader.imageCount == 1 ? reader.images[0].GetPixel(0) : RgbColor{1, 2, 3};
    }

    XpmReader reader;
};

TEST_F(XpmReaderTest, ColourValues)
{
    struct Case {
        const char* value;
        RgbColor expected;
    };
    const Case cases[] = {
        {"red", {127, 0, 0}},
        {"Red", GREY},  // names are compared exactly
        {"navy", GREY},
        {"None", GREY},
        {"yellow", {255, 255, 0}},
        {"white", {255, 255, 255}},
        {"black", {0, 0, 0}},
        {"cyan", {0, 127, 127}},
        {"#FF8000", {255, 128, 0}},
        {"#ff8000", {255, 128, 0}},
        {"#F80", {240, 128, 0}},
        {"#FFF888000", {255, 136, 0}},
        {"#C8C864643232", {200, 100, 50}},
        // Other digit counts take the low bytes of the 32-bit value.
        {"#12345", {1, 35, 69}},
        {"#", {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorOf(c.value), c.expected) << c.value;

    globalSettings.backgroundKey = 15;
    EXPECT_EQ(ColorOf("None"), RgbColor::White);
}

TEST_F(XpmReaderTest, KeysAndOtherKeyLetters)
{
    const Shown shown = Load("/* XPM */\n"
                             "static char *x[] = {\n"
                             "\"4 2 4 2 0 0\",\n"
                             "\"ab s first m black c #010203\",\n"
                             "\"cd c red g white\",\n"
                             "\"ab c #FFFFFF\",\n"  // a key defined twice takes the first colour
                             "\"  g4 black\",\n"     // no c: no colour
                             "\"abcdab  cd\",\n"
                             "\"zzcdabab\"\n"
                             "};\n");
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(shown.messages, "");
    const RgbColor a{1, 2, 3};
    const RgbColor c{127, 0, 0};
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{a, c, a, GREY, GREY, c, a, a}));
    EXPECT_EQ(reader.state, READER_OK);
    EXPECT_NE(std::string(reader.InfoText())
                  .find("\r\nFormat: XPM\r\n\r\nDrawing dimensions: 4x2\r\nNumber of colors: 4\r\n"
                        "Characters per pixel: 2"),
              std::string::npos);
}

TEST_F(XpmReaderTest, CommentsAnywhereBetweenStrings)
{
    const Shown shown = Load("/* XPM */\n"
                             "# a line of its own\n"
                             "static char * x [] /* the values */ = {\n"
                             "/* size */ \"2 2 2 1\", // two colours\n"
                             "/* /* nested */ still a comment */\n"
                             "\"a c red\" /* after */ ,\n"
                             "# between\n"
                             "\"b c #00FF00\",\n"
                             "// rows\n"
                             "\"ab\", /* */ \"ba\"};\n");
    ASSERT_TRUE(shown.ok) << shown.messages;
    const RgbColor r{127, 0, 0};
    const RgbColor g{0, 255, 0};
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{r, g, g, r}));
}

TEST_F(XpmReaderTest, TwoPixmapsAndTheListForm)
{
    const Shown shown = Load("static char *one[] = {\"1 1 1 1\", \"a c white\", \"a\"};\n"
                             "static char *two[] = {\"2 1 1 1\", \"b c blue\", \"bb\"};\n");
    ASSERT_TRUE(shown.ok);
    ASSERT_EQ(reader.imageCount, 2);
    EXPECT_EQ(Pixels(0), std::vector<RgbColor>{RgbColor::White});
    EXPECT_EQ(Pixels(1), (std::vector<RgbColor>(2, RgbColor{0, 0, 127})));

    // The list form, and an image of one colour with no characters a pixel.
    const Shown list = Load("# XPM\nimage_Xpm = [\n# width height ncolors chars_per_pixel\n\"3 2 1 0\",\n"
                            "# colors\n\" c #102030\",\n# pixels\n\"\",\n\"\"\n]\n");
    ASSERT_TRUE(list.ok) << list.messages;
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>(6, RgbColor{16, 32, 48})));
}

TEST_F(XpmReaderTest, ShortRowsAndMissingKeys)
{
    // A key without a colour line shows the background; a row that ends
    // early and rows never given stay black.
    const Shown shown = Load("x = {\"3 3 1 1\", \"a c white\", \"axa\", \"a\"};");
    ASSERT_TRUE(shown.ok);
    const RgbColor w = RgbColor::White;
    const RgbColor k = RgbColor::Black;
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{w, GREY, w, w, k, k, k, k, k}));
}

TEST_F(XpmReaderTest, BrokenHeadersMakeNoPixmap)
{
    const std::string good = "x = {\"1 1 1 1\", \"a c white\", \"a\"};\n";
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "/*";
    struct Case {
        const char* label;
        std::string text;
        bool laterPixmapFound;
    };
    const Case cases[] = {
        {"no value block", "just some text = with no braces\n", true},
        {"size -5 3", "x = {\"-5 3 1 1\", \"a c red\", \"aaaaa\"};", true},
        {"size 0 0", "x = {\"0 0 1 1\", \"a c red\"};", true},
        {"cpp 1000", "x = {\"1 1 1 1000\", \"a c red\", \"a\"};", true},
        {"negative colours", "x = {\"1 1 -1 1\", \"a\"};", true},
        {"too many pixels", "x = {\"100000 100000 1 1\", \"a c red\", \"a\"};", true},
        // Within the pixel limit, but past the memory cap: never asked for either.
        {"a 768 MB claim", "x = {\"16384 16384 1 1\", \"a c red\", \"a\"};", true},
        {"broken colour line", "x = {\"1 1 2 1\", \"a c red\" \"b c blue\", \"a\"};", true},
        // These run on to the end of the data.
        {"2147483647 colours with 2 lines", "x = {\"1 1 2147483647 1\", \"a c red\", \"b c blue\"};", false},
        {"unterminated comment", "x = {\"1 1 1 1\", /* \"a c red\", \"a\"};", false},
        {"100000 nested comments", "x = {" + nested + "\"1 1 1 1\"};", false},
    };
    for (const Case& c : cases) {
        // The large claims must be passed over before anything is allocated for them.
        const PixelAllocationCap cap(TEST_PIXEL_CAP);
        const Shown shown = Load(c.text);
        EXPECT_EQ(cap.Refusals(), 0) << c.label;
        EXPECT_FALSE(shown.ok) << c.label;
        EXPECT_EQ(shown.messages, ILLEGAL) << c.label;
        EXPECT_EQ(reader.imageCount, 0) << c.label;
        EXPECT_EQ(reader.buffer, nullptr) << c.label;
        EXPECT_EQ(reader.quiet, 0);

        // A good pixmap after the broken one is still found.
        const Shown after = Load(c.text + "\n" + good);
        EXPECT_EQ(after.ok, c.laterPixmapFound) << c.label;
        EXPECT_EQ(reader.imageCount, c.laterPixmapFound ? 1 : 0) << c.label;
    }
}

}  // namespace
