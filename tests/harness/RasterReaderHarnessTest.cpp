// GIF, PCX, JPEG, PNG, TIFF and XPM files made by outside tools (ImageMagick,
// netpbm, libjpeg's and libtiff's tools, our fixture generator) converted to
// BMP through the built program, each output judged against the outside
// decoders; the markup coming back from the lossless formats; and broken,
// cut and hostile files, each ending in time with a message.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"
#include "harness/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using harness::HighBytes;
using harness::WithoutSignature;

// The tests share one sandbox, box_, and the fixtures folder in it, which is filled once. A test
// converts a fixture with Convert, which leaves the result in out/, and must decode that result
// before the next Convert empties the folder. A test may add files to fixtures/, but has to leave
// the existing ones unchanged, because the other tests read them too.
class RasterReaderHarness : public harness::SharedFixtureSuite<RasterReaderHarness> {
protected:
    // GoogleTest calls this once, before the first test of the suite, so the slow outside tools do
    // not run again for every test.
    static void SetUpTestSuite()
    {
        const std::string fixture = harness::ToolPath("readerfixture");
        // Under set -e a plain command that fails ends the script, so a broken tool shows up here
        // and not later as a puzzling pixel mismatch. The base picture is 97 pixels wide, a
        // multiple of neither 2 nor 8 nor 16, so packed rows and 16x16 tiles end in partly filled
        // units. nt.gif lacks its last byte, the GIF trailer, and the later frames of an.gif are
        // smaller than its first.
        const std::string script =
            "set -e\n"
            "C=convert-im6.q16\n"
            "$C -size 97x61 gradient:navy-gold -swirl 90 -depth 8 base.png\n"
            "$C base.png -depth 8 base.ppm\n"
            // GIF
            "$C base.png -colors 64 g.gif\n"
            "$C base.png -colors 64 -interlace GIF gi.gif\n"
            "head -c -1 gi.gif > nt.gif\n"
            "$C -size 10x8 xc:red \\( -size 6x4 xc:blue \\) \\( -size 3x3 xc:lime \\) -loop 0 an.gif\n"
            "$C -size 8x8 xc:yellow -fill red -draw 'point 1,1' -transparent yellow t.gif\n"
            "$C -size 4x1 xc:yellow -fill red -draw 'point 1,0' -transparent yellow PNG8:t.png\n"
            // PCX
            "$C base.png PCX:c.pcx\n"
            "$C base.png -colors 200 -type palette PCX:c8.pcx\n"
            "$C base.png -depth 8 ppm:- | ppmtopcx -24bit > p24.pcx\n"
            "$C base.png -colors 16 -depth 8 ppm:- | ppmtopcx -planes 4 > p4.pcx\n"
            "$C base.png -colors 16 -depth 8 ppm:- | ppmtopcx -packed > pk.pcx\n"
            "$C base.png -colors 2 -depth 8 ppm:- | ppmtopcx > p1.pcx\n"
            "$C base.png -colors 200 -depth 8 ppm:- | ppmtopcx -8bit > p8.pcx\n"
            // JPEG
            "cjpeg base.ppm > c.jpg\n"
            "cjpeg -grayscale base.ppm > cg.jpg\n"
            "cjpeg -progressive base.ppm > cp.jpg\n"
            "cjpeg -restart 1 -optimize base.ppm > cr.jpg\n"
            "$C base.png -colorspace CMYK k.jpg\n"
            // PNG
            "printf '\\377\\377\\377\\0\\377\\377\\377\\200\\12\\24\\36\\100\\0\\0\\0\\377' > a.rgba\n"
            "$C -size 4x1 -depth 8 rgba:a.rgba PNG32:a.png\n"
            "$C -size 4x1 -depth 8 rgba:a.rgba -depth 16 PNG64:a16.png\n"
            "printf '\\377\\377\\377\\0\\377\\377\\377\\200\\100\\100\\100\\100\\0\\0\\0\\377' > ga.rgba\n"
            "$C -size 4x1 -depth 8 rgba:ga.rgba -define png:color-type=4 ga.png\n"
            "$C base.png -interlace PNG PNG24:i.png\n"
            "$C base.png -depth 8 ppm:- | pnmtopng -gamma 0.45455 > gm.png\n"
            "$C base.png -colors 2 -depth 8 ppm:- | pnmtopng -gamma 0.45455 > g2.png\n"
            "$C base.png -colors 4 -depth 8 ppm:- | pnmtopng -gamma 0.45455 > g4.png\n"
            "$C base.png -colorspace gray -depth 16 g16.png\n"
            // XPM. ImageMagick names some colours (navy); the reader knows
            // nine names and shows the background for any other, so the
            // expected pixels come from copies with that colour in place.
            "$C base.png -colors 16 i.xpm\n"
            "$C base.png -colors 16 -depth 16 x16.xpm\n"
            "$C base.png -colors 200 -depth 8 ppm:- | ppmtoxpm -hexonly > h.xpm\n"
            "! grep -Eq ' c (black|blue|green|cyan|red|magenta|brown|yellow|white)\"' i.xpm x16.xpm\n"
            "sed -E 's/ c [A-Za-z][A-Za-z0-9]*\"/ c #7F7F7F\"/' i.xpm > i-named.xpm\n"
            "sed -E 's/ c [A-Za-z][A-Za-z0-9]*\"/ c #7F7F7F\"/' x16.xpm > x16-named.xpm\n"
            // TIFF
            "$C base.png \\( base.png -negate \\) \\( base.png -flip \\) m.tif\n"
            "$C base.png \\( base.png -negate \\) \\( base.png -flip \\) -compress LZW ml.tif\n"
            "$C base.png \\( base.png -negate \\) \\( base.png -flip \\) -compress Zip mz.tif\n"
            "$C base.png -type bilevel -depth 1 bw.tif\n"
            "$C base.png -type bilevel -compress group4 g4.tif\n"
            "tiffcp -t -w 16 -l 16 bw.tif tl.tif\n"
            "cp bw.tif o2.tif && tiffset -s 274 2 o2.tif\n"
            // A blank A4 fax page at 1200 dpi in one strip, upside down: about
            // 60000 pixels a byte, and through the RGBA raster.
            "pbmmake -white 9921 14032 | pamtotiff -g4 > a4.pbm.tif\n"
            "tiffcp -c g4 -r 100000 a4.pbm.tif a4.tif && rm a4.pbm.tif && tiffset -s 274 3 a4.tif\n"
            // Eight-bit grey with alpha: libtiff delivers (255, 255, 255, 128).
            // (Its RGBA interface drops the alpha of 16-bit grey pages.)
            "$C -size 2x2 xc:'#ffffff80' -depth 8 al.tif\n"
            "$C base.png -compress None -define tiff:rows-per-strip=61 u.tif\n"
            "$C base.png -type bilevel -depth 1 -compress None bw1.tif\n"
            "$C base.png -depth 16 -compress None wide.tif\n"
            // Markup
            + harness::ToolPath("rasterfixture") +
            " markup m.rgb\n"
            "$C -size 32x24 -depth 8 rgb:m.rgb -type truecolor PNG24:mk.png\n"
            "$C -size 32x24 -depth 8 rgb:m.rgb -type truecolor -compress None mk.tif\n"
            "$C -size 32x24 -depth 8 rgb:m.rgb -type truecolor PCX:mk.pcx\n"
            "$C -size 32x24 -depth 8 rgb:m.rgb ppm:- | ppmtoxpm -hexonly > mk.xpm\n"
            "$C -size 32x24 -depth 8 rgb:m.rgb ppm:- | pamtogif > mk.gif\n"
            // Generated
            + fixture + " png-size 1000000 1000000 huge.png\n" + fixture + " png-depth 3 depth3.png\n" + fixture +
            " gif-selflink selflink.gif\n" + fixture + " gif-above above.gif\n"
            "mkdir fixtures && mv *.gif *.pcx *.jpg *.png *.xpm *.tif *.ppm *.rgb fixtures/\n";
        // The last script line moves the files into fixtures/, so the tests name them with that
        // prefix, while commands given to Output, which changes into the folder, use the bare
        // names.
        MakeFixtures(script);
    }

    // vantoric INPUT out/o.bmp,bmp in a clean output folder; the run must end
    // by itself, without a signal or a sanitizer's report.
    harness::RunResult Convert(const std::string& input) const
    {
        // An o.bmp left by an earlier run could otherwise be taken for the result of this one.
        box_->Shell("rm -rf out && mkdir out");
        harness::RunResult r = box_->Run({input, "out/o.bmp,bmp"}, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, input);
        return r;
    }

    // The output of a shell command run inside fixtures/. A nonzero status is recorded as a
    // failure with the command's text, but the test goes on with whatever was written.
    static std::string Output(const std::string& command)
    {
        int status = -1;
        const std::string out = box_->ShellOutput("cd fixtures && " + command, &status);
        EXPECT_EQ(status, 0) << command;
        return out;
    }

    // Takes a path relative to the sandbox, unlike Output, so results in out/ can be decoded as
    // well.
    static std::string Decode(const std::string& path) { return harness::DecodeRgb(*box_, path); }

    // Width and height as text, such as "10x8". The exit status is not looked at; a failed
    // identify shows as a string that does not match.
    static std::string Size(const std::string& path)
    {
        return box_->ShellOutput("identify -format '%wx%h' " + path);
    }

    static std::string Fixture(const std::string& name) { return box_->Read("fixtures/" + name); }

};

// Each row pairs a fixture with a command that yields the expected pixels. The fixture is
// converted to BMP, ImageMagick decodes the BMP, and the two raw RGB strings must agree except in
// the signature bits.
TEST_F(RasterReaderHarness, EveryKindOfInputConvertsToBmp)
{
    const std::string im = "convert-im6.q16 ";
    // "[0]" picks the first frame, and +repage drops the frame's canvas offset so that only its
    // own pixels count.
    auto first = [&](const std::string& x) { return im + "'" + x + "[0]' +repage -depth 8 rgb:-"; };
    // -auto-orient applies the TIFF orientation tag. o2.tif needs it: its tag 274 is 2, a
    // left-to-right mirror, and the converted picture must come out already mirrored.
    auto page = [&](const std::string& x) { return im + "'" + x + "[0]' -auto-orient -depth 8 rgb:-"; };
    // PCX and JPEG expectations come from pcxtoppm and djpeg; ImageMagick only strips the PPM
    // header there.
    auto pcx = [&](const std::string& x) { return "pcxtoppm " + x + " 2>/dev/null | " + im + "ppm:- -depth 8 rgb:-"; };
    auto djpeg = [&](const std::string& x) { return "djpeg -rgb -pnm " + x + " | " + im + "ppm:- -depth 8 rgb:-"; };
    auto decode = [&](const std::string& x) { return im + x + " -depth 8 rgb:-"; };
    struct Row {
        std::string input;
        std::string expected;  // a command writing the expected raw RGB
        // The default lets most rows leave this member out; it is set for the 16-bit inputs, whose
        // samples HighBytes cuts down to 8 bits.
        bool highBytes = false;  // the command writes 16-bit samples
    };
    // The printf rows hold hand-worked blends over a mid-grey background. In a.png the second
    // pixel is white with alpha 128: 255 * 128/255 + 127 * 127/255 = 191.25, stored as 191, octal
    // 277. The third is (10, 20, 30) with alpha 64, which gives 97.6, 100.1 and 102.7, stored as
    // 98, 100 and 103. A fully transparent pixel shows the bare background, 127. The values for
    // ga.png fit a background of 126 instead, so they cannot be copied from the row above.
    const std::vector<Row> rows = {
        {"g.gif", first("g.gif")},
        {"gi.gif", first("gi.gif")},
        {"nt.gif", first("nt.gif")},
        {"an.gif", im + "-size 10x8 xc:red -depth 8 rgb:-"},
        {"t.gif", im + "-size 8x8 'xc:rgb(127,127,127)' -fill red -draw 'point 1,1' -depth 8 rgb:-"},
        {"t.png", im + "-size 4x1 'xc:rgb(127,127,127)' -fill red -draw 'point 1,0' -depth 8 rgb:-"},
        {"c.pcx", pcx("c.pcx")},
        {"c8.pcx", pcx("c8.pcx")},
        {"p24.pcx", pcx("p24.pcx")},
        {"p4.pcx", pcx("p4.pcx")},
        {"pk.pcx", pcx("pk.pcx")},
        {"p1.pcx", pcx("p1.pcx")},
        {"p8.pcx", pcx("p8.pcx")},
        {"c.jpg", djpeg("c.jpg")},
        {"cg.jpg", djpeg("cg.jpg")},
        {"cp.jpg", djpeg("cp.jpg")},
        {"cr.jpg", djpeg("cr.jpg")},
        {"a.png", "printf '\\177\\177\\177\\277\\277\\277\\142\\144\\147\\0\\0\\0'"},
        {"a16.png", "printf '\\177\\177\\177\\300\\300\\300\\142\\144\\147\\0\\0\\0'"},
        {"ga.png", "printf '\\176\\176\\176\\277\\277\\277\\156\\156\\156\\0\\0\\0'"},
        {"i.png", decode("i.png")},
        {"gm.png", decode("gm.png")},
        {"g2.png", decode("g2.png")},
        {"g4.png", decode("g4.png")},
        {"i.xpm", decode("i-named.xpm")},
        {"h.xpm", decode("h.xpm")},
        {"g16.png", im + "g16.png -depth 16 rgb:-", true},
        {"x16.xpm", im + "x16-named.xpm -depth 16 rgb:-", true},
        {"m.tif", page("m.tif")},
        {"ml.tif", page("ml.tif")},
        {"mz.tif", page("mz.tif")},
        {"bw.tif", page("bw.tif")},
        {"g4.tif", page("g4.tif")},
        {"tl.tif", page("tl.tif")},
        {"o2.tif", page("o2.tif")},
        {"al.tif", "printf '\\276\\276\\276\\276\\276\\276\\276\\276\\276\\276\\276\\276'"},
    };
    for (const Row& row : rows) {
        // Names the input in any failure below, since the checks themselves are the same for every
        // row.
        SCOPED_TRACE(row.input);
        const harness::RunResult r = Convert("fixtures/" + row.input);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        // Fatal, unlike the checks before it: without the file there is nothing to decode. It ends
        // the whole test, so the rows after a failing one do not run.
        ASSERT_EQ(r.created, (std::vector<std::string>{"out/o.bmp"}));
        std::string expected = Output(row.expected);
        if (row.highBytes)
            expected = HighBytes(expected);
        const std::string got = Decode("out/o.bmp");
        // The size is compared on its own because its failure prints two numbers; for a 97x61
        // picture both are 97 * 61 * 3 = 17751.
        EXPECT_EQ(got.size(), expected.size());
        // Wrapped in EXPECT_TRUE so that a mismatch does not dump thousands of raw bytes. On
        // pictures of 16 pixels or fewer, such as a.png with four, the lowest green bit of every
        // pixel is ignored.
        EXPECT_TRUE(WithoutSignature(got) == WithoutSignature(expected));
    }
    // Frames and pages after the first are not converted; the first keeps its size.
    Convert("fixtures/an.gif");
    // The other two frames are 6x4 and 3x3, so taking a wrong frame would show in the size.
    EXPECT_EQ(Size("out/o.bmp"), "10x8");
}

// Uses Run directly, because Convert has fixed options and writes BMP, while this page needs more
// time and memory and is written as PNG.
TEST_F(RasterReaderHarness, RotatedA4FaxPageConverts)
{
    box_->Shell("rm -rf out && mkdir out");
    harness::RunOptions options = harness::GuardedRunOptions();
    // 139 million pixels; kept below ctest's limit, so the harness reports a hang itself.
    options.timeoutSeconds = std::min(options.timeoutSeconds * 12, 240.0);
    // At four bytes a pixel the RGBA raster alone takes 9921 * 14032 * 4 = 556845888 bytes, so the
    // guarded run's own limit is not kept here.
    options.addressSpaceLimitMb = 0;
    const harness::RunResult r = box_->Run({"fixtures/a4.tif", "out/o.png,png"}, options);
    harness::ExpectCleanEnd(r, "a4.tif");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(r.created, (std::vector<std::string>{"out/o.png"}));
    // White but for the signature's cleared green bits.
    EXPECT_EQ(box_->ShellOutput("pngtopnm out/o.png | pamfile -size"), "9921 14032\n");
    // The columns are red, green, blue, luminosity and count. 9921 * 14032 = 139211472 pixels, of
    // which the last 16 have green 254, leaving 139211456 pure white. tr squeezes ppmhist's column
    // padding so that the text can be compared exactly.
    EXPECT_EQ(box_->ShellOutput("pngtopnm out/o.png | ppmhist -noheader | tr -s ' \t' ' '"),
              " 255 255 255 255 139211456 \n 255 254 255 254 16 \n");
}

// A refused file must give status 1, a single line of text and no output file, even when much of
// the picture could have been decoded.
TEST_F(RasterReaderHarness, RefusedFilesShowOneMessage)
{
    // The last two bytes of a JPEG are its end-of-image marker, so noeoi.jpg has its scan data
    // complete and lacks only the marker.
    box_->Shell("cd fixtures && head -c 600 c.jpg > c600.jpg && head -c -2 c.jpg > noeoi.jpg && "
                "head -c 200 i.png > i200.png");
    for (const char* name : {"k.jpg", "c600.jpg", "noeoi.jpg", "i200.png"}) {
        const harness::RunResult r = Convert(std::string("fixtures/") + name);
        EXPECT_EQ(r.status, 1) << name;
        // Must come before the newline check: for an empty string find gives npos, and size() - 1
        // wraps round to the same value, so that check would pass.
        ASSERT_FALSE(r.out.empty()) << name;
        // The first newline is also the last character, which means exactly one line, properly
        // ended.
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << name << ": " << r.out;
        EXPECT_TRUE(r.created.empty()) << name;
    }
    EXPECT_EQ(Convert("fixtures/i200.png").out, "Unexpected end of file!\n");
}

// Compares without WithoutSignature for the formats that keep markup, since here the signature
// bits are the very thing that must survive.
TEST_F(RasterReaderHarness, MarkupComesBackFromLosslessFormats)
{
    const std::string original = Fixture("m.rgb");
    // 32 * 24 * 3 = 2304 bytes. A fixture of another size would not match the -size 32x24 with
    // which the script reads it.
    ASSERT_EQ(original.size(), 32u * 24u * 3u);
    for (const char* name : {"mk.png", "mk.tif", "mk.pcx", "mk.xpm"}) {
        const harness::RunResult r = Convert(std::string("fixtures/") + name);
        ASSERT_EQ(r.status, 0) << name << r.out;
        EXPECT_TRUE(Decode("out/o.bmp") == original) << name;
    }
    // GIF carries no markup: the writer clears the signature.
    ASSERT_EQ(Convert("fixtures/mk.gif").status, 0);
    const std::string gif = Decode("out/o.bmp");
    // The cleared picture must differ from the original in nothing but the signature bits.
    EXPECT_TRUE(gif == WithoutSignature(original));
    // Shows that the original had signature bits set; otherwise the comparison above would hold
    // even if nothing had been cleared.
    EXPECT_FALSE(gif == original);
}

// ---- Broken and hostile files ----

using Bytes = std::string;

// Overwrites two bytes in place, low byte first: 65534 becomes FE FF. Bits above the lowest 16 are
// dropped, and at + 1 must lie inside the string.
void Put16LE(Bytes& b, size_t at, unsigned v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// The high byte first, as JPEG headers store numbers: 65500 becomes FF DC.
void Put16BE(Bytes& b, size_t at, unsigned v)
{
    b[at] = static_cast<char>((v >> 8) & 0xFF);
    b[at + 1] = static_cast<char>(v & 0xFF);
}

// The offset of the first image descriptor of a GIF.
size_t FirstGifFrame(const Bytes& b)
{
    // The packed byte of the screen descriptor: bit 7 says that a global colour table follows, and
    // the low three bits give its size.
    const uint8_t flags = static_cast<uint8_t>(b[10]);
    // 13 is the 6-byte signature plus the 7-byte screen descriptor. A table holds 2 << n colours
    // of three bytes: with n = 5 that is 64 colours or 192 bytes, so the blocks begin at 205.
    size_t at = 13 + ((flags & 0x80) ? 3 * (size_t{2} << (flags & 7)) : 0);
    // Steps over extension blocks, which start with 0x21 and a label byte. Then come sub-blocks,
    // each led by its length, up to a zero length. A graphic control extension takes 2 + (1 + 4) +
    // 1 = 8 bytes.
    while (at < b.size() && b[at] == 0x21) {
        at += 2;
        while (at < b.size() && b[at] != 0)
            at += static_cast<uint8_t>(b[at]) + 1;
        ++at;
    }
    return at;
}

// The offset of the byte that holds the LZW minimum code size. It follows the 10-byte image
// descriptor and, when bit 7 of the descriptor's last byte is set, a local colour table sized like
// the global one.
size_t GifCodeSize(const Bytes& b)
{
    const size_t frame = FirstGifFrame(b);
    const uint8_t flags = static_cast<uint8_t>(b[frame + 9]);
    return frame + 10 + ((flags & 0x80) ? 3 * (size_t{2} << (flags & 7)) : 0);
}

// The entry of a tag in the first directory of a little-endian TIFF.
size_t TiffEntry(const Bytes& b, unsigned tag)
{
    // Reads n bytes as a little-endian number, from the highest byte down, so that each shift
    // makes room for the next lower one.
    auto get = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
        return v;
    };
    // Bytes 4 to 7 of the header hold the directory's offset. The directory starts with a 2-byte
    // entry count, followed by entries of 12 bytes: tag, type, value count, and the value or its
    // offset.
    const size_t directory = get(4, 4);
    for (uint32_t i = 0; i < get(directory, 2); ++i)
        if (get(directory + 2 + 12 * i, 2) == tag)
            return directory + 2 + 12 * i;
    // Zero means that the tag is absent; no entry can start there, as the file header does.
    return 0;
}

// How a broken file must end.
enum class Outcome {
    Fails,          // a message, status 1, no file
    Loads,          // status 0 and the file
    LoadsShown,     // messages and status 1, and still the file (a cut PCX)
    Either,         // Fails or Loads, as the data decode
};

// Damages good fixtures in memory, or builds small files from text, and checks how the program
// ends for each. Convert also checks that the run ended by itself, so a crash or a hang fails
// whatever outcome is listed.
TEST_F(RasterReaderHarness, BrokenAndHostileFilesEndCleanly)
{
    const Bytes gif = Fixture("g.gif");
    const Bytes pcx = Fixture("c.pcx");
    const Bytes pcx8 = Fixture("p8.pcx");
    const Bytes jpg = Fixture("c.jpg");
    const Bytes png = Fixture("i.png");
    const Bytes tif = Fixture("u.tif");
    const Bytes xpmHead = "/* XPM */\nstatic char *x[] = {\n";
    // Takes the bytes by value, so a patch changes a copy and the fixture stays intact for the
    // next case.
    auto patched = [](Bytes b, const std::function<void(Bytes&)>& patch) {
        patch(b);
        return b;
    };
    auto gifCodeSize = [&](int size) {
        return patched(gif, [&](Bytes& b) { b[GifCodeSize(b)] = static_cast<char>(size); });
    };
    auto gifFrameSize = [&](unsigned w, unsigned h, bool screenToo) {
        return patched(gif, [&](Bytes& b) {
            // In the image descriptor the width is at offset 5 and the height at 7; the screen's
            // own size is at 6 and 8 of the file. Changing the frame alone makes it larger than
            // its screen, which ends in a different message from changing both.
            const size_t frame = FirstGifFrame(b);
            Put16LE(b, frame + 5, w);
            Put16LE(b, frame + 7, h);
            if (screenToo) {
                Put16LE(b, 6, w);
                Put16LE(b, 8, h);
            }
        });
    };
    // Puts a 32-bit value into a directory entry of u.tif. The value count is left alone, so this
    // suits only tags with one value, which sits in the entry itself. The script therefore writes
    // the 61 rows as a single strip: with several, the strip offset entry would point to a list.
    auto tiffTag = [&](unsigned tag, uint32_t value) {
        return patched(tif, [&](Bytes& b) {
            const size_t entry = TiffEntry(b, tag);
            // A SHORT entry would hold only 16 bits, so the type is widened before the value goes
            // in. 100000 is 0x186A0: 0x86A0 goes into the low half and 1 into the high half.
            Put16LE(b, entry + 2, 4);  // LONG
            Put16LE(b, entry + 8, value & 0xFFFF);
            Put16LE(b, entry + 10, value >> 16);
        });
    };
    // The frame header of c.jpg says 65500x65500.
    const size_t sof = jpg.find("\xFF\xC0");
    // After the marker come a 2-byte length and a precision byte, so the height is at sof + 5 and
    // the width at sof + 7.
    ASSERT_NE(sof, Bytes::npos);
    // Points at the chunk's type, so its data begins at idat + 4. Flipping that byte leaves the
    // chunk's stored checksum as it was; cutting at idat + 40 leaves 36 bytes of data.
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, Bytes::npos);
    ASSERT_NE(TiffEntry(tif, 273), 0u);
    std::string nested;
    // 200000 bytes of comment openings and not one closing, to catch a parser that would recurse
    // once per opening.
    for (int i = 0; i < 100000; ++i)
        nested += "/*";

    struct Case {
        std::string label;
        Bytes bytes;
        Outcome outcome;
        // Left empty, it skips the comparison of the text; Fails still demands that something is
        // shown.
        std::string message;  // when not empty, exactly what is shown
    };
    // PCX headers hold x min at 4, x max at 8, y max at 10 and the bytes per line at 66. A maximum
    // of 65534 with a minimum of 0 means 65535 pixels. The 256-colour palette is the last 768
    // bytes, with its marker just before it, at size - 769. The TIFF tags are 256 width, 257
    // height, 258 bits per sample, 273 strip offsets and 277 samples per pixel.
    const Case cases[] = {
        {"GIF cut at 5 bytes", gif.substr(0, 5), Outcome::Fails, ""},
        {"GIF cut in the colour table", gif.substr(0, 100), Outcome::Fails, "Unexpected end of file!\n"},
        {"GIF cut in the LZW data", gif.substr(0, gif.size() / 2), Outcome::Loads, ""},
        // Not taken for GIF at all: refused with the usage text.
        {"GIF90a", patched(gif, [](Bytes& b) { b.replace(3, 3, "90a"); }), Outcome::Fails, ""},
        {"GIF89b", patched(gif, [](Bytes& b) { b.replace(3, 3, "89b"); }), Outcome::Fails, "Bad GIF version!\n"},
        {"GIF code size 12", gifCodeSize(12), Outcome::Fails, "No image to export.\n"},
        {"GIF code size 255", gifCodeSize(255), Outcome::Fails, "No image to export.\n"},
        // One-bit codes over data made for seven: whatever they decode to.
        {"GIF code size 0", gifCodeSize(0), Outcome::Either, ""},
        {"GIF 65535x65535 frame", gifFrameSize(65535, 65535, false), Outcome::Fails, "No image to export.\n"},
        {"GIF 65535x65535 screen and frame", gifFrameSize(65535, 65535, true), Outcome::Fails,
         "Not enough memory for parsing!\n"},
        {"GIF 0x0 first frame", gifFrameSize(0, 0, false), Outcome::Fails, "No image to export.\n"},
        {"GIF self-linked code", Fixture("selflink.gif"), Outcome::Fails, "No image to export.\n"},
        {"GIF codes above the next free code", Fixture("above.gif"), Outcome::Loads, ""},
        {"GIF comment without terminator", gif.substr(0, FirstGifFrame(gif)) + "!\xFE\x05" + "abcde" +
                                               gif.substr(FirstGifFrame(gif)),
         Outcome::Fails, "No image to export.\n"},
        {"PCX of 127 bytes", pcx.substr(0, 127), Outcome::Fails, ""},
        {"PCX x max below x min", patched(pcx, [](Bytes& b) { Put16LE(b, 4, 10); Put16LE(b, 8, 5); }),
         Outcome::Fails, "Illegal information in an image!\n"},
        {"PCX 65535x65535 in 200 bytes",
         patched(pcx.substr(0, 200), [](Bytes& b) { Put16LE(b, 8, 65534); Put16LE(b, 10, 65534); }),
         Outcome::Fails, "Not enough memory for parsing!\n"},
        {"PCX 0 bytes per line", patched(pcx, [](Bytes& b) { Put16LE(b, 66, 0); }), Outcome::Loads, ""},
        {"PCX 65535 bytes per line", patched(pcx, [](Bytes& b) { Put16LE(b, 66, 65535); }), Outcome::LoadsShown,
         "Unexpected end of file!\nIllegal information in an image!\n"},
        {"PCX palette marker 11", patched(pcx8, [](Bytes& b) { b[b.size() - 769] = 11; }), Outcome::Fails,
         "Illegal information in an image!\n"},
        {"JPEG of 100 bytes", jpg.substr(0, 100), Outcome::Fails, ""},
        {"JPEG cut in the scan", jpg.substr(0, 900), Outcome::Fails, ""},
        {"JPEG in CMYK", Fixture("k.jpg"), Outcome::Fails, ""},
        {"JPEG 65500x65500", patched(jpg, [&](Bytes& b) { Put16BE(b, sof + 5, 65500); Put16BE(b, sof + 7, 65500); }),
         Outcome::Fails, "Not enough memory for parsing!\n"},
        {"PNG of 7 bytes", png.substr(0, 7), Outcome::Fails, "No image to export.\n"},
        {"PNG flipped IDAT byte", patched(png, [&](Bytes& b) { b[idat + 4] = static_cast<char>(~b[idat + 4]); }),
         Outcome::Fails, ""},
        {"PNG cut in IDAT", png.substr(0, idat + 40), Outcome::Fails, "Unexpected end of file!\n"},
        {"PNG 1000000x1000000", Fixture("huge.png"), Outcome::Fails, "Not enough memory for parsing!\n"},
        {"PNG bit depth 3", Fixture("depth3.png"), Outcome::Fails, ""},
        {"TIFF bad magic", patched(tif, [](Bytes& b) { b[2] = 0x2B; }), Outcome::Fails, ""},
        {"TIFF cut", tif.substr(0, tif.size() / 2), Outcome::Fails, ""},
        {"TIFF strip past the end", tiffTag(273, 100000000), Outcome::Fails, ""},
        {"TIFF 100000x100000",
         patched(tiffTag(256, 100000), [](Bytes& b) {
             // tiffTag has already set the width in this copy; the height is patched by hand in
             // the same way, because tiffTag starts afresh from the unpatched file.
             const size_t entry = TiffEntry(b, 257);
             Put16LE(b, entry + 2, 4);
             Put16LE(b, entry + 8, 100000 & 0xFFFF);
             Put16LE(b, entry + 10, 100000 >> 16);
         }),
         Outcome::Fails, "Not enough memory for parsing!\n"},
        {"TIFF width 0", tiffTag(256, 0), Outcome::Fails, ""},
        {"TIFF bilevel with 2 samples",
         patched(Fixture("bw1.tif"), [](Bytes& b) { Put16LE(b, TiffEntry(b, 277) + 8, 2); }), Outcome::Fails, ""},
        {"TIFF 12-bit samples", patched(Fixture("wide.tif"), [](Bytes& b) {
             // Three samples: the counts live at an offset.
             const size_t entry = TiffEntry(b, 258);
             // Three 2-byte counts need 6 bytes and do not fit into the entry's 4-byte value
             // field, so the field holds their offset. Reading its low 16 bits is enough while the
             // file stays below 65536 bytes; the pixels of wide.tif take 97 * 61 * 6 = 35502.
             const size_t at = static_cast<uint8_t>(b[entry + 8]) | (static_cast<uint8_t>(b[entry + 9]) << 8);
             for (int i = 0; i < 3; ++i)
                 Put16LE(b, at + 2 * static_cast<size_t>(i), 12);
         }),
         Outcome::Fails, ""},
        {"XPM size -5 3", xpmHead + "\"-5 3 1 1\",\n\"a c red\",\n\"aaaaa\"};\n", Outcome::Fails,
         "Illegal information in an image!\n"},
        {"XPM size 0 0", xpmHead + "\"0 0 1 1\",\n\"a c red\"};\n", Outcome::Fails,
         "Illegal information in an image!\n"},
        {"XPM cpp 1000", xpmHead + "\"1 1 1 1000\",\n\"a c red\",\n\"a\"};\n", Outcome::Fails,
         "Illegal information in an image!\n"},
        {"XPM 2147483647 colours with 2 lines", xpmHead + "\"1 1 2147483647 1\",\n\"a c red\",\n\"b c blue\"};\n",
         Outcome::Fails, "Illegal information in an image!\n"},
        {"XPM unterminated comment", xpmHead + "\"1 1 1 1\",\n/* \"a c red\",\n\"a\"};\n", Outcome::Fails,
         "Illegal information in an image!\n"},
        {"XPM 100000 nested comments", xpmHead + nested + "\"1 1 1 1\",\n\"a c red\",\n\"a\"};\n", Outcome::Fails,
         "Illegal information in an image!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The name has no extension, so it gives no hint of the format. Each case overwrites the
        // file of the one before.
        box_->Write("x", c.bytes);
        const harness::RunResult r = Convert("x");
        switch (c.outcome) {
        case Outcome::Fails:
            EXPECT_EQ(r.status, 1);
            EXPECT_FALSE(r.out.empty());
            EXPECT_TRUE(r.created.empty()) << r.out;
            break;
        case Outcome::Loads:
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.created, (std::vector<std::string>{"out/o.bmp"}));
            break;
        case Outcome::Either:
            // Either outcome must be consistent in itself: status 0 with no text and one file, or
            // status 1 and no file. A file together with status 1 fails.
            EXPECT_TRUE(r.status == 0 ? r.out.empty() && r.created.size() == 1 : r.status == 1 && r.created.empty())
                << r.status << " " << r.out;
            break;
        case Outcome::LoadsShown:
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.created, (std::vector<std::string>{"out/o.bmp"}));
            break;
        }
        // Compares the whole output, so an additional line fails too. For LoadsShown this is the
        // check that sees the messages, as its branch looks only at the status and the file.
        if (!c.message.empty()) {
            EXPECT_EQ(r.out, c.message);
        }
    }
}

}  // namespace
