// The XPM writer: colour numbering and codes, both forms, the markup read
// back through our reader, the colour modes, and outside readers (cxpm,
// xpmtoppm) on files of 1, 2 and 3 characters a pixel.
#include "raster/XpmWriter.h"
#include "raster/MarkupLayer.h"
#include "raster/RasterWriter.h"
#include "raster/XpmPalette.h"
#include "raster/XpmReader.h"
#include "shell/ErrorReport.h"
#include "shell/PrimeHashTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

// Checks the bytes the XPM writer puts in a file against literal texts, against a plain second
// implementation kept here, and by reading them back. The tests share no image or palette: each
// builds its own pictures, passes them through Write, which returns the messages shown, and then
// examines the file left at the path. Expected pixels come from WriterPixel or from clearing the
// low green bit of the last 16 pixels, since the writer alters low bits to carry its signature and
// markup. Random pictures use fixed seeds, so a failure can be repeated.
class XpmWriterTest : public harness::CommandLineModeTest {};

// The lambda returns true whatever happens, so Capture's ok flag says nothing about the write. A
// failure is visible only in the returned messages, and an empty string means that nothing was
// reported.
std::string Write(const RasterImage& image, const std::string& path, ColorMode mode, int form)
{
    return Capture([&] {
               WriteXpm(image, path, mode, form);
               return true;
           })
        .messages;
}

TEST_F(XpmWriterTest, CharactersPerPixelAndCodes)
{
    // One character tells 91 colours apart, so the steps lie at powers of 91: 91 * 91 = 8281 and
    // 91 * 91 * 91 = 753571 still fit in 2 and 3 characters, and one colour more needs another. No
    // colours at all still takes 1.
    const std::pair<uint32_t, int> widths[] = {{0, 1},    {1, 1},    {2, 1},        {91, 1},       {92, 2},
                                               {8281, 2}, {8282, 3}, {753571, 3}, {753572, 4}, {16777216, 4}};
    for (const auto& [colors, chars] : widths)
        EXPECT_EQ(XpmCharsPerPixel(colors), chars) << colors;

    // A code is the number written in base 91, highest digit first and padded with the zero digit,
    // a space. So 91 is 1 * 91 + 0, giving ". ", and 8280 is 90 * 91 + 90, giving "ZZ". A width of
    // 0 gives an empty code.
    const std::tuple<uint32_t, int, std::string> codes[] = {
        {0, 1, " "},   {1, 1, "."},   {2, 1, ","},    {12, 1, "/"},  {22, 1, "*"},
        {28, 1, "?"},  {29, 1, "0"},  {39, 1, "a"},   {90, 1, "Z"},  {91, 2, ". "},
        {0, 2, "  "},  {8280, 2, "ZZ"}, {8281, 3, ".  "}, {5, 0, ""},
    };
    for (const auto& [number, chars, code] : codes)
        EXPECT_EQ(XpmColorCode(number, chars), code) << number << " in " << chars;
}

TEST_F(XpmWriterTest, BlackFirstThenWhite)
{
    // 5x4: pixel 0 black, 1 to 3 white, 4 to 19 white with the signature bit cleared.
    const RasterImage image = MakeRgbImage(5, 4, [](int x, int y) {
        return x + y == 0 ? RgbColor::Black : RgbColor::White;
    });
    const std::string path = TempPath("bw.xpm");
    EXPECT_EQ(Write(image, path, COLOR_MODE_COLOR, XPM_FORM_C), "");
    // Numbers follow first appearance: black 0 is a space, white 1 a dot, FFFEFF 2 a comma. The
    // colour lines run the other way, newest first, while the first row reads black, three whites,
    // then the first signature pixel.
    EXPECT_EQ(ReadFile(path),
              "/* XPM */\r\nstatic char* image_Xpm[] = {\r\n/* width height ncolors chars_per_pixel */\r\n"
              "\"5 4 3 1\",\r\n"
              "\", c #FFFEFF\",\r\n\". c #FFFFFF\",\r\n\"  c #000000\",\r\n"
              "\" ...,\",\r\n\",,,,,\",\r\n\",,,,,\",\r\n\",,,,,\"\r\n};\r\n");

    // The same path is written again, so this also requires the second file to replace the first.
    // Colours, codes and rows must match the C form; only the wrapping and the section comments
    // differ.
    EXPECT_EQ(Write(image, path, COLOR_MODE_COLOR, XPM_FORM_LIST), "");
    EXPECT_EQ(ReadFile(path),
              "# XPM\r\nimage_Xpm = [\r\n# width height ncolors chars_per_pixel\r\n"
              "\"5 4 3 1\",\r\n# colors\r\n"
              "\", c #FFFEFF\",\r\n\". c #FFFFFF\",\r\n\"  c #000000\",\r\n"
              "# pixels\r\n"
              "\" ...,\",\r\n\",,,,,\",\r\n\",,,,,\",\r\n\",,,,,\"\r\n]\r\n");
}

TEST_F(XpmWriterTest, NinetyTwoColoursTakeTwoCharacters)
{
    // Even greens, so that clearing the signature bits merges nothing.
    const RasterImage image = MakeRgbImage(92, 1, [](int x, int) { return RgbColor{Byte(x), Byte(2 * x), 9}; });
    const std::string path = TempPath("92.xpm");
    EXPECT_EQ(Write(image, path, COLOR_MODE_COLOR, XPM_FORM_C), "");
    const std::vector<std::string> lines = CrLfLines(ReadFile(path));
    // Three opening lines, the size line, 92 colour lines, one pixel row and the closing line.
    // Colour lines therefore occupy indexes 4 to 95, and the row is at 96.
    ASSERT_EQ(lines.size(), 3u + 1u + 92u + 1u + 1u);
    EXPECT_EQ(lines[3], "\"92 1 92 2\",");
    EXPECT_EQ(lines[4], "\".  c #5BB609\",");   // colour 91, the newest, first
    EXPECT_EQ(lines[95], "\"   c #000009\",");  // colour 0 last
    // The opening quote and the first three codes: two spaces for colour 0, space and dot for 1,
    // space and comma for 2. The row ends in colour 91's code and a quote with no comma, because
    // it is the last row.
    EXPECT_EQ(lines[96].substr(0, 7), "\"   . ,");
    EXPECT_EQ(lines[96].substr(lines[96].size() - 3), ". \"");

    XpmReader reader;
    ASSERT_TRUE(Capture([&] { return reader.Load(path); }).ok);
    ASSERT_EQ(reader.imageCount, 1);
    // Comparing with the untouched source works only because each green is even; an odd green
    // among the last 16 pixels would come back one lower.
    EXPECT_EQ(RawRgb(reader.images[0]), RawRgb(image));
}

TEST_F(XpmWriterTest, OneColourTakesOneCharacter)
{
    // 16 pixels: all signature pixels, all one colour once the bit is cleared.
    const RasterImage image = MakeRgbImage(4, 4, [](int, int) { return RgbColor{10, 20, 30}; });
    // Green 20 is even already, so the signature adds no second colour, and number 0 makes each
    // row four spaces.
    const std::string path = TempPath("one.xpm");
    EXPECT_EQ(Write(image, path, COLOR_MODE_COLOR, XPM_FORM_C), "");
    EXPECT_EQ(ReadFile(path),
              "/* XPM */\r\nstatic char* image_Xpm[] = {\r\n/* width height ncolors chars_per_pixel */\r\n"
              "\"4 4 1 1\",\r\n\"  c #0A141E\",\r\n"
              "\"    \",\r\n\"    \",\r\n\"    \",\r\n\"    \"\r\n};\r\n");

    XpmReader reader;
    ASSERT_TRUE(Capture([&] { return reader.Load(path); }).ok);
    ASSERT_EQ(reader.imageCount, 1);
    ASSERT_EQ(reader.images[0].width, 4);
    ASSERT_EQ(reader.images[0].height, 4);
    EXPECT_EQ(RawRgb(reader.images[0]), RawRgb(image));
}

TEST_F(XpmWriterTest, MarkupReadsBackFromBothForms)
{
    // 10 wide: the signature spans the last two rows.
    RasterImage image = MakeRgbImage(10, 7, [](int x, int y) {
        return RgbColor{Byte(x * 25), Byte(y * 30), Byte(x * y)};
    });
    image.markup = std::make_unique<uint8_t[]>(image.PixelCount());
    // make_unique fills the array with zeros, and 0 is used as a markup value below, so unmarked
    // pixels have to be set to NO_MARKUP explicitly.
    std::memset(image.markup.get(), NO_MARKUP, image.PixelCount());
    image.markup[0] = 12;
    image.markup[13] = 0;
    // With 70 pixels the signature covers 54 to 69, so 53 is the last pixel in front of it. This
    // catches a signature that starts one pixel too early.
    image.markup[53] = 15;
    for (int form : {XPM_FORM_C, XPM_FORM_LIST}) {
        const std::string path = TempPath("markup" + std::to_string(form) + ".xpm");
        EXPECT_EQ(Write(image, path, COLOR_MODE_COLOR, form), "");
        XpmReader reader;
        ASSERT_TRUE(Capture([&] { return reader.Load(path); }).ok) << form;
        ASSERT_EQ(reader.imageCount, 1);
        const RasterImage& read = reader.images[0];
        ASSERT_NE(read.markup, nullptr) << form;
        for (size_t i = 0; i < image.PixelCount(); ++i) {
            EXPECT_EQ(read.markup[i], image.markup[i]) << form << " " << i;
            // The colour is compared with what the writer means to store, not with the source
            // pixel, because carrying markup changes low bits.
            EXPECT_EQ(read.pixels[i], WriterPixel(image, i, COLOR_MODE_COLOR)) << form << " " << i;
        }
    }
}

TEST_F(XpmWriterTest, MonochromeAndGrey)
{
    RasterImage image = MakeRgbImage(16, 8, [](int x, int y) {
        return RgbColor{Byte(x * 16), Byte(y * 32), Byte(x * y)};
    });
    image.markup = std::make_unique<uint8_t[]>(image.PixelCount());
    std::memset(image.markup.get(), NO_MARKUP, image.PixelCount());
    image.markup[3] = 5;
    image.markup[40] = 10;

    // Monochrome: black and white with the unmarked bit set, the two marked
    // pixels, and black and white with the signature bits.
    std::set<std::string> allowed;
    // Each base gives two entries that differ in the low green bit: 000000 and 000100 for black,
    // FFFEFF and FFFFFF for white. With the two marked pixels the set holds at most six.
    for (RgbColor base : {RgbColor::Black, RgbColor::White})
        for (int green : {0, 1}) {
            char text[8];
            std::snprintf(text, sizeof text, "%02X%02X%02X", base.red, (base.green & 0xFE) | green, base.blue);
            allowed.insert(text);
        }
    // Both pixels lie ahead of the signature, which starts at 128 - 16 = 112, so their colours
    // carry markup only.
    for (size_t i : {size_t{3}, size_t{40}}) {
        const RgbColor c = WriterPixel(image, i, COLOR_MODE_MONOCHROME);
        char text[8];
        std::snprintf(text, sizeof text, "%02X%02X%02X", c.red, c.green, c.blue);
        allowed.insert(text);
    }
    const std::string path = TempPath("mono.xpm");
    EXPECT_EQ(Write(image, path, COLOR_MODE_MONOCHROME, XPM_FORM_C), "");
    const std::vector<std::string> lines = CrLfLines(ReadFile(path));
    ASSERT_GT(lines.size(), 5u);
    // Takes the third number of the size line: the inner find gives the first space, the outer one
    // the second, and stoi stops at the space after the count.
    const int colors = std::stoi(lines[3].substr(lines[3].find(' ', lines[3].find(' ') + 1) + 1));
    EXPECT_LE(colors, static_cast<int>(allowed.size()));
    for (int k = 0; k < colors; ++k) {
        const std::string& line = lines[4 + static_cast<size_t>(k)];
        EXPECT_EQ(allowed.count(line.substr(line.find('#') + 1, 6)), 1u) << line;
    }

    // Grey: every colour line has three equal channels but for the low bits.
    EXPECT_EQ(Write(image, path, COLOR_MODE_GREY, XPM_FORM_LIST), "");
    XpmReader reader;
    ASSERT_TRUE(Capture([&] { return reader.Load(path); }).ok);
    // The file now holds the grey list form, so this covers reading markup from that form as well
    // as the grey conversion.
    const RasterImage& read = reader.images[0];
    ASSERT_NE(read.markup, nullptr);
    EXPECT_EQ(read.markup[3], 5);
    EXPECT_EQ(read.markup[40], 10);
    for (size_t i = 0; i < image.PixelCount(); ++i)
        EXPECT_EQ(read.pixels[i], WriterPixel(image, i, COLOR_MODE_GREY)) << i;
}

TEST_F(XpmWriterTest, OutsideReadersAcceptOneTwoAndThreeCharacters)
{
    harness::Sandbox box;
    struct Case {
        const char* name;
        int width;
        int height;
        int chars;
    };
    // Colours from a counter: the 100x83 image has 8300 colours.
    const Case cases[] = {{"c1.xpm", 9, 9, 1}, {"c2.xpm", 97, 61, 2}, {"c3.xpm", 100, 83, 3}};
    // The first picture has x + y from 0 to 16, so 17 colours. The second has 97 * 61 = 5917,
    // between 92 and 8281, and the third 8300, just past 8281. Changing a size can move a case to
    // another code width.
    for (const Case& c : cases) {
        const RasterImage image = MakeRgbImage(c.width, c.height, [&](int x, int y) {
            // Red holds the low byte of n and green twice the rest, so different counters never
            // give the same colour. Doubling also keeps green even, so clearing signature bits
            // neither merges nor adds colours.
            const int n = c.chars == 1 ? (x + y) % 50 : y * c.width + x;
            return RgbColor{Byte(n), Byte(2 * (n >> 8)), Byte(n * 7)};
        });
        EXPECT_EQ(Write(image, box.Path(c.name).string(), COLOR_MODE_COLOR, XPM_FORM_C), "");
        const std::vector<std::string> lines = CrLfLines(box.Read(c.name));
        ASSERT_GT(lines.size(), 3u);
        // The last four characters of the size line are a space, the one-digit width, the closing
        // quote and the comma.
        EXPECT_EQ(lines[3].substr(lines[3].size() - 4), " " + std::to_string(c.chars) + "\",") << c.name;
        EXPECT_EQ(box.Shell(std::string("cxpm ") + c.name + " > /dev/null 2>&1"), 0) << c.name;
        int status = -1;
        const std::string ppm = box.ShellOutput(std::string("xpmtoppm ") + c.name + " 2>/dev/null", &status);
        EXPECT_EQ(status, 0) << c.name;
        const std::string rgb = RawRgb(image);
        // The PPM starts with a text header of no fixed length, so only its tail is compared with
        // the pixels. Without this length check the subtraction in substr could wrap around.
        ASSERT_GE(ppm.size(), rgb.size());
        std::string want = rgb;
        const size_t n = image.PixelCount();
        // Green of pixel i is byte 3 * i + 1 of the RGB data. For the 9x9 picture the loop covers
        // pixels 65 to 80.
        for (size_t i = n - 16; i < n; ++i)
            want[3 * i + 1] = static_cast<char>(want[3 * i + 1] & 0xFE);
        EXPECT_TRUE(ppm.substr(ppm.size() - rgb.size()) == want) << c.name;
    }
}

// The writer as it was first built, on the table's own colour hash, kept as
// the reference for the file's bytes (CR LF line ends, as TextOutputFile);
// the C form has since lost its colours and pixels comments, which PIL
// cannot read.
std::string ReferenceXpm(const RasterImage& image, ColorMode mode, int form)
{
    const bool list = form == XPM_FORM_LIST;
    const int w = image.width;
    const int h = image.height;
    const size_t count = image.PixelCount();
    auto key = [](RgbColor c) { return ColorKey{c.red, c.green, c.blue}; };
    // The text is built with bare line feeds throughout and converted once at the end, so no step
    // in between may add a CR of its own.
    std::string out = list ? "# XPM\nimage_Xpm = [\n# width height ncolors chars_per_pixel\n\""
                           : "/* XPM */\nstatic char* image_Xpm[] = {\n/* width height ncolors chars_per_pixel */\n\"";
    out += std::to_string(w) + " " + std::to_string(h) + " ";
    ColorHashTable table;
    int32_t next = 0;
    // First pass: each new colour gets the next number, and next grows only when added is set.
    // Pixels A B A C give A 0, B 1 and C 2, with no gaps. The pass must finish before the size
    // line, since the code width depends on the final count.
    for (size_t i = 0; i < count; ++i) {
        bool added = false;
        table.FindOrAddColor(key(WriterPixel(image, i, mode)), next, added);
        next += added;
    }
    const int chars = XpmCharsPerPixel(table.EntryCount());
    out += std::to_string(table.EntryCount()) + " " + std::to_string(chars) + "\"";
    out += list ? ",\n# colors\n" : ",\n";
    for (const ColorHashEntry* e = table.Newest(); e; e = ColorHashTable::Older(*e)) {
        // The formatted text is 13 characters long, 14 with its terminating zero, so it fits the
        // 16 bytes.
        char hex[16];
        std::snprintf(hex, sizeof hex, " c #%02X%02X%02X\",\n", e->key.red, e->key.green, e->key.blue);
        out += "\"" + XpmColorCode(static_cast<uint32_t>(e->value), chars) + hex;
    }
    out += list ? "# pixels\n" : "";
    for (int y = 0; y < h; ++y) {
        out += "\"";
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            // Second pass: the result of FindColor is used without a null check, which relies on
            // the first pass having added this very colour. Both passes must therefore call
            // WriterPixel with the same mode.
            out += XpmColorCode(static_cast<uint32_t>(table.FindColor(key(WriterPixel(image, i, mode)))->value), chars);
        }
        out += y + 1 < h ? "\",\n" : "\"";
    }
    out += list ? "\n]\n" : "\n};\n";
    std::string crlf;
    for (char c : out)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

TEST_F(XpmWriterTest, SameBytesAsTheFirstWriter)
{
    // The standard fixes the output of mt19937 for a given seed, so the pictures are the same in
    // each run. The cases draw from one generator in turn: inserting or reordering one changes the
    // random pictures after it.
    std::mt19937 random(16);
    auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    struct Case {
        const char* name;
        RasterImage image;
    };
    std::vector<Case> cases;
    cases.push_back({"random", MakeRgbImage(257, 131, [&](int, int) {
                         return RgbColor{Byte(any(256)), Byte(any(256)), Byte(any(256))};
                     })});
    // Smooth colour with a little grain, as a photo.
    cases.push_back({"photo", MakeRgbImage(400, 300, [&](int x, int y) {
                         return RgbColor{Byte(x * 255 / 399 + any(3)), Byte(y * 255 / 299 + any(3)),
                                         Byte((x + y) / 3 + any(5))};
                     })});
    // Five bits a channel: colours repeat, and many share the table's own hash.
    cases.push_back({"noise", MakeRgbImage(200, 150, [&](int, int) {
                         return RgbColor{Byte(any(32) * 8), Byte(any(32) * 8), Byte(any(32) * 8)};
                     })});
    cases.push_back({"three colours", MakeRgbImage(64, 48, [&](int, int) {
                         const RgbColor three[] = {{1, 2, 3}, {3, 0, 3}, {250, 250, 250}};
                         return three[any(3)];
                     })});
    cases.push_back({"92 colours", MakeRgbImage(23, 8, [&](int x, int y) {
                         // 184 pixels run through 92 colours twice, one more than a single
                         // character can number, so in colour mode codes are two wide and each is
                         // used again.
                         return RgbColor{Byte((y * 23 + x) % 92), 0, 40};
                     })});
    cases.push_back({"one colour", MakeRgbImage(7, 5, [](int, int) { return RgbColor{10, 20, 30}; })});
    RasterImage marked = MakeRgbImage(50, 40, [&](int x, int y) { return RgbColor{Byte(x * 5), Byte(y * 6), 7}; });
    marked.markup = std::make_unique<uint8_t[]>(marked.PixelCount());
    // About a quarter of the pixels get a markup value from 0 to 15, so marked and unmarked pixels
    // alternate irregularly, some of them within the signature's range.
    for (size_t i = 0; i < marked.PixelCount(); ++i)
        marked.markup[i] = any(4) == 0 ? Byte(any(16)) : NO_MARKUP;
    // The picture owns its arrays through unique_ptr, so it has to be moved into the list and
    // cannot be used here afterwards.
    cases.push_back({"markup", std::move(marked)});
    RasterImage bilevel;
    bilevel.width = 37;
    bilevel.height = 9;
    // A row of 37 pixels needs 5 bytes, and 9 rows make 45. The last 3 bits of each row lie
    // outside the picture; they are random too, so they must not affect the output.
    bilevel.bitStride = 5;
    bilevel.bits = std::make_unique<uint8_t[]>(45);
    for (size_t i = 0; i < 45; ++i)
        bilevel.bits[i] = Byte(any(256));
    cases.push_back({"1-bit", std::move(bilevel)});

    const std::string path = TempPath("same.xpm");
    for (const Case& c : cases)
        for (ColorMode mode : {COLOR_MODE_COLOR, COLOR_MODE_GREY, COLOR_MODE_MONOCHROME})
            for (int form : {XPM_FORM_C, XPM_FORM_LIST}) {
                EXPECT_EQ(Write(c.image, path, mode, form), "");
                // EXPECT_TRUE on the comparison keeps a mismatch from printing two whole files;
                // the case, mode and form identify it.
                EXPECT_TRUE(ReadFile(path) == ReferenceXpm(c.image, mode, form))
                    << c.name << ", mode " << mode << ", form " << form;
            }

    // Past half a million colours the palette indexes colours directly: the
    // numbers and their order must not change there either.
    const RasterImage many = MakeRgbImage(800, 800, [&](int, int) {
        // 640,000 draws from 16,777,216 possible colours repeat only about 12,000 times, so the
        // distinct count stays well above half a million.
        return RgbColor{Byte(any(256)), Byte(any(256)), Byte(any(256))};
    });
    EXPECT_EQ(Write(many, path, COLOR_MODE_COLOR, XPM_FORM_C), "");
    EXPECT_TRUE(ReadFile(path) == ReferenceXpm(many, COLOR_MODE_COLOR, XPM_FORM_C)) << "600,000 colours";
}

// 400,000 random colours numbered, then looked up again, all below the
// count where the palette starts indexing directly, so every lookup walks a
// chain: with every bit of the colour in the hash it visits about one entry,
// where the table's own hash (65,536 values at most) walks some forty.
TEST_F(XpmWriterTest, ColourLookupsStayShortOnNoise)
{
    std::mt19937 random(7);
    std::vector<RgbColor> noise(400000);
    for (RgbColor& c : noise) {
        const uint32_t v = random();
        c = {Byte(v), Byte(v >> 8), Byte(v >> 16)};
    }
    XpmPalette palette;
    std::vector<uint32_t> numbers;
    for (RgbColor c : noise)
        numbers.push_back(palette.Add(c));
    const uint32_t count = palette.Count();
    // Some 4,700 of the 400,000 draws are expected to repeat an earlier colour, which leaves about
    // 395,000. The bound makes sure that the lookups below run on a well-filled palette.
    EXPECT_GT(count, 390000u);
    // Adding a known colour must return its first number and leave the count alone; this second
    // round is also what exercises pure lookups.
    for (size_t i = 0; i < noise.size(); ++i)
        ASSERT_EQ(palette.Add(noise[i]), numbers[i]) << i;
    EXPECT_EQ(palette.Count(), count);
    // Two rounds of 400,000 calls with two steps allowed for each: the total must stay below
    // 1,600,000, an average under two entries a call.
    EXPECT_LT(palette.ChainSteps(), 2 * 2 * noise.size());
}

TEST_F(XpmWriterTest, OutputFailuresAreShown)
{
    const RasterImage image = MakeRgbImage(97, 61, [](int x, int y) { return RgbColor{Byte(x), Byte(y), 9}; });
    harness::Sandbox box;
    // The folders in this path do not exist. The writer must report that it can't open the file
    // and must not create them.
    const std::string missing = TempPath("no/such/o.xpm");
    EXPECT_EQ(Write(image, missing, COLOR_MODE_COLOR, XPM_FORM_C), "Can't open " + missing + "!\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(Write(image, box.Dir().string(), COLOR_MODE_COLOR, XPM_FORM_C),
              "Can't open " + box.Dir().string() + "!\n");
    // On Linux /dev/full opens normally but fails each write as if the disk were full, so this
    // reaches the write error and not the open error tested above.
    EXPECT_EQ(Write(image, "/dev/full", COLOR_MODE_COLOR, XPM_FORM_LIST), "Can't write to /dev/full!\n");
    EXPECT_TRUE(ErrorWasShown());
}

}  // namespace
