// Conversions through the program into PNG, TIFF, JPEG, XPM, PDF, PostScript
// and EPS, each output judged by outside readers (pngcheck, tiffinfo,
// djpeg, identify, cxpm, xpmtoppm, qpdf, pdfinfo, pdfimages, ghostscript),
// the markup carried to the byte, the JPEG markup question answered on a
// terminal, and the failures of every format.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"
#include "harness/TestSupport.h"

namespace {

// At 97 pixels a 24-bit row is 291 bytes, which BMP pads to 292. A mistake about row length
// therefore shifts the pixels and shows up in the byte comparisons.
constexpr const char* BASE = "-size 97x61 gradient:navy-gold -swirl 90 -depth 8";

struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;  // empty when the file was no binary PPM
};

// A binary PPM (comments allowed, maxval 255).
Picture ParsePpm(const std::string& ppm)
{
    Picture picture;
    size_t at = 0;
    std::vector<std::string> fields;
    // Collects the four header words: magic, width, height and maxval. It stops early at the end
    // of the text, so empty or cut tool output leaves fewer than four.
    while (fields.size() < 4 && at < ppm.size()) {
        if (std::isspace(static_cast<unsigned char>(ppm[at]))) {
            ++at;
        } else if (ppm[at] == '#') {
            // Stops on the line end itself, which the next pass skips as whitespace.
            while (at < ppm.size() && ppm[at] != '\n')
                ++at;
        } else {
            const size_t start = at;
            while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at])))
                ++at;
            fields.push_back(ppm.substr(start, at - start));
        }
    }
    // The picture is still 0x0 with no pixels here, so a decoder that failed shows up as wrong
    // sizes or an unequal raster in the caller.
    if (fields.size() < 4 || fields[0] != "P6" || fields[3] != "255")
        return picture;
    picture.width = std::atoi(fields[1].c_str());
    picture.height = std::atoi(fields[2].c_str());
    // The loop leaves at on the single whitespace byte after maxval. Just that byte is skipped,
    // because the first pixel byte may itself be 10 or 32 and look like whitespace. The raster
    // length is not compared with width and height here.
    picture.rgb = ppm.substr(at + 1);
    return picture;
}

// The fixtures are built once for the whole suite and read through box_. Each picture NAME.bmp has
// its raw pixels beside it in NAME.rgb, which is what Expected relies on, so a new fixture needs
// both.
class ImageWriterConversion : public harness::SharedFixtureSuite<ImageWriterConversion> {
protected:
    static void SetUpTestSuite()
    {
        // set -e ends the script at the first failing command. The type truecolor option keeps
        // pictures of few colours, such as the flat f, from becoming palette BMPs. The .rgb files
        // of t24, n, f and r are read back from the finished BMPs, so they hold what the program
        // is given. For m the order is reversed: m.rgb comes first and m.bmp is wrapped around it,
        // 32 x 24 pixels.
        const std::string script = std::string("set -e\n") +
                                   "convert-im6.q16 " + BASE + " base.png\n"
                                   "convert-im6.q16 base.png -type truecolor BMP3:t24.bmp\n"
                                   "convert-im6.q16 -size 600x500 xc: +noise Random -depth 8 BMP3:n.bmp\n"
                                   "convert-im6.q16 -size 1000x1000 xc:'#336699' -type truecolor BMP3:f.bmp\n"
                                   "convert-im6.q16 base.png -rotate 90 -type truecolor BMP3:r.bmp\n"
                                   "for x in t24 n f r; do convert-im6.q16 $x.bmp -depth 8 rgb:$x.rgb; done\n" +
                                   harness::ToolPath("rasterfixture") + " markup m.rgb\n" +
                                   "convert-im6.q16 -size 32x24 -depth 8 rgb:m.rgb -type truecolor BMP3:m.bmp\n";
        MakeFixtures(script);
    }

    static harness::RunResult Convert(const std::string& input, const std::string& output)
    {
        // The output argument is a file name and a format joined by a comma. The format is stated
        // separately, so names such as /dev/full or a folder can be tried with each writer.
        return box_->Run({input, output});
    }

    // The run succeeded quietly.
    static void ExpectQuiet(const harness::RunResult& r, const std::string& label)
    {
        // These are EXPECT checks, so after a failure the caller still goes on to examine the
        // output file.
        EXPECT_EQ(r.status, 0) << label << ": " << r.out;
        EXPECT_EQ(r.out, "") << label;
        EXPECT_EQ(r.err, "") << label;
        EXPECT_FALSE(r.timedOut) << label;
    }

    static std::string Out(const std::string& command, int* status = nullptr)
    {
        return box_->ShellOutput(command, status);
    }

    // What a writer stores for an image without markup: the input with the
    // lowest green bit of the last 16 pixels cleared.
    static std::string Expected(const std::string& name)
    {
        return harness::WithoutSignature(box_->Read(name + ".rgb"));
    }

    static bool Contains(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

    // Pixel (x, y) of a PPM.
    static std::vector<int> PixelAt(const Picture& p, int x, int y)
    {
        // Three bytes a pixel, row by row: (7, 7) in a picture 32 wide starts at 3 * (7 * 32 + 7)
        // = 693.
        const size_t i = 3 * (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x));
        // The blue byte must exist as well. An empty result makes Near false, so a picture that
        // could not be parsed fails the check instead of being read past its end.
        if (i + 2 >= p.rgb.size())
            return {};
        return {static_cast<uint8_t>(p.rgb[i]), static_cast<uint8_t>(p.rgb[i + 1]), static_cast<uint8_t>(p.rgb[i + 2])};
    }

    static bool Near(const std::vector<int>& got, int r, int g, int b)
    {
        // The size is tested first because the indexing depends on it. The allowance of 8 absorbs
        // JPEG loss: for an expected 200, values from 192 to 208 pass.
        return got.size() == 3 && std::abs(got[0] - r) <= 8 && std::abs(got[1] - g) <= 8 && std::abs(got[2] - b) <= 8;
    }
};

TEST_F(ImageWriterConversion, Png)
{
    ExpectQuiet(Convert("t24.bmp", "o.png,png"), "png");
    // Starts at a value that no check accepts, so a status that was never set cannot pass for
    // success.
    int status = -1;
    const std::string check = Out("pngcheck -v o.png", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Contains(check, "97 x 61 image, 24-bit RGB, non-interlaced")) << check;
    EXPECT_TRUE(Contains(check, "No errors detected")) << check;
    // Compared inside EXPECT_TRUE so that a mismatch does not print 17751 bytes of binary pixels.
    EXPECT_TRUE(Out("convert-im6.q16 o.png -depth 8 rgb:-") == Expected("t24"));
}

TEST_F(ImageWriterConversion, Tiff)
{
    ExpectQuiet(Convert("t24.bmp", "o.tif,tiff"), "tiff");
    const std::string info = Out("tiffinfo o.tif 2>&1");
    for (const char* part : {"Compression Scheme: PackBits", "Rows/Strip: 1", "Bits/Sample: 8", "Samples/Pixel: 3",
                             "Photometric Interpretation: RGB color"})
        EXPECT_TRUE(Contains(info, part)) << part << "\n" << info;
    // With -D tiffinfo also reads and decompresses the strips, so damaged pixel data gives a
    // failure that the tags alone would not show.
    int status = -1;
    Out("tiffinfo -D o.tif > /dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
    // MM and 42 in big-endian order: the file is big-endian whatever the byte order of the
    // machine.
    EXPECT_EQ(Out("head -c 4 o.tif | od -An -tx1"), " 4d 4d 00 2a\n");
    EXPECT_TRUE(Out("convert-im6.q16 o.tif -depth 8 rgb:-") == Expected("t24"));
}

TEST_F(ImageWriterConversion, Jpeg)
{
    ExpectQuiet(Convert("t24.bmp", "o.jpg,jpg"), "jpeg");
    // JPEG is lossy, so the size, quality and colour space are checked and the pixels are not
    // compared.
    const Picture p = ParsePpm(Out("djpeg -pnm o.jpg"));
    EXPECT_EQ(p.width, 97);
    EXPECT_EQ(p.height, 61);
    EXPECT_EQ(Out("identify-im6.q16 -format '%Q %[colorspace]' o.jpg"), "75 sRGB");
}

TEST_F(ImageWriterConversion, Xpm)
{
    ExpectQuiet(Convert("t24.bmp", "o.xpm,xpm"), "xpm");
    int status = -1;
    Out("cxpm o.xpm > /dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
    const Picture p = ParsePpm(Out("xpmtoppm o.xpm 2>/dev/null"));
    EXPECT_EQ(p.width, 97);
    EXPECT_TRUE(p.rgb == Expected("t24"));
    const std::string text = box_->Read("o.xpm");
    // Counts line feeds without a carriage return before them. The text "a\r\nb\n" would count 1,
    // for its second line end.
    size_t bareLineEnds = 0;
    for (size_t i = 0; i < text.size(); ++i)
        bareLineEnds += text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
    EXPECT_EQ(bareLineEnds, 0u);
    // Seven characters: the closing quote of the last string, CR LF, the brace and semicolon, CR
    // LF.
    EXPECT_EQ(text.substr(text.size() - 7), "\"\r\n};\r\n");
}

TEST_F(ImageWriterConversion, Pdf)
{
    ExpectQuiet(Convert("t24.bmp", "o.pdf,pdf"), "pdf");
    int status = -1;
    Out("qpdf --check o.pdf > /dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
    const std::string info = Out("pdfinfo o.pdf 2>&1");
    EXPECT_TRUE(Contains(info, "97 x 61 pts")) << info;
    EXPECT_TRUE(Contains(info, "Vantoric V3.20")) << info;
    // The prefix p makes pdfimages name the first image p-000.ppm, which is read back below.
    Out("pdfimages o.pdf p 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ParsePpm(box_->Read("p-000.ppm")).rgb == Expected("t24"));
    // The page measures one point a pixel, so at 72 dpi ghostscript renders one device pixel for
    // each source pixel and the bytes can be compared exactly.
    const std::string gs =
        Out("gs -q -dSAFER -dBATCH -dNOPAUSE -r72 -sDEVICE=ppmraw -sOutputFile=- o.pdf 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ParsePpm(gs).rgb == Expected("t24"));

    const std::string pdf = box_->Read("o.pdf");
    // Nothing follows the end marker, not even a line end.
    EXPECT_EQ(pdf.substr(pdf.size() - 5), "%%EOF");
    // The leading line end keeps the search from stopping at the xref inside startxref. The 0 11
    // declares entries for objects 0 to 10.
    const size_t xref = pdf.rfind("\r\nxref\r\n0 11\r\n");
    ASSERT_NE(xref, std::string::npos);
    for (int object = 5; object <= 10; ++object) {
        // The matched heading is 14 bytes and each entry is 20, so the entry of object 5 starts
        // 114 bytes after xref.
        const size_t entry = xref + 14 + 20 * static_cast<size_t>(object);
        // The first ten characters of an entry are the offset, padded with zeros. Base 10 is given
        // because base 0 would read the leading zeros as octal.
        const size_t offset = std::strtoul(pdf.substr(entry, 10).c_str(), nullptr, 10);
        const std::string head = std::to_string(object) + " 0 obj";
        // The offset must land exactly on the object's own heading, so one byte too many or too
        // few anywhere before it fails.
        EXPECT_EQ(pdf.substr(offset, head.size()), head) << object;
    }
}

TEST_F(ImageWriterConversion, EpsAtOnePointAPixel)
{
    struct Case {
        const char* name;
        int width;
        int height;
    };
    // Noise resets the 12-bit table many times; the flat one clears after 256000 bytes.
    for (const Case& c : {Case{"t24", 97, 61}, Case{"n", 600, 500}, Case{"f", 1000, 1000}}) {
        ExpectQuiet(Convert(std::string(c.name) + ".bmp", "o.eps,eps"), c.name);
        std::istringstream lines(box_->Read("o.eps"));
        std::string first;
        std::string second;
        std::string third;
        std::getline(lines, first);
        std::getline(lines, second);
        std::getline(lines, third);
        // getline removes the line feed and leaves the carriage return, so the trailing \r proves
        // CR LF line ends.
        EXPECT_EQ(first, "%!PS-Adobe-2.0 EPSF-2.0\r");
        EXPECT_EQ(third, "%%BoundingBox:  0 0 " + std::to_string(c.width) + " " + std::to_string(c.height) + "\r");
        int status = -1;
        // EPSCrop sets the page to the bounding box. At 72 dpi the rendering then has the size of
        // the picture and its pixels can be compared without any scaling.
        const Picture p = ParsePpm(
            Out("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile=- o.eps 2>/dev/null",
                &status));
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(p.width, c.width) << c.name;
        EXPECT_EQ(p.height, c.height) << c.name;
        EXPECT_TRUE(p.rgb == Expected(c.name)) << c.name;
    }
}

// The HiResBoundingBox that ghostscript's bbox device finds: width and height.
std::pair<double, double> BoundingSize(const std::string& text)
{
    const size_t at = text.find("%%HiResBoundingBox:");
    if (at == std::string::npos)
        return {0, 0};
    // 19 is the length of the label and its colon.
    std::istringstream in(text.substr(at + 19));
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    in >> x0 >> y0 >> x1 >> y1;
    // Without a box the result is 0 by 0, which fails the size checks of the caller.
    return {x1 - x0, y1 - y0};
}

TEST_F(ImageWriterConversion, PostScriptTurnsToSuitThePage)
{
    // t24 is wider than tall and is turned on a portrait page; r is taller and is not.
    for (const std::string name : {"t24", "r"}) {
        ExpectQuiet(Convert(name + ".bmp", "o.ps,ps"), name);
        int status = -1;
        // The nullpage device runs the whole PostScript program without making an image, so the
        // exit status tells of errors in the program itself.
        Out("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage o.ps 2>&1", &status);
        EXPECT_EQ(status, 0) << name;
        // The bbox device reports on stderr, hence the redirection. On A4, 595 by 842 points, an
        // upright 61:97 picture can be at most about 529 points wide, while an unturned t24 would
        // be wider than tall.
        const auto portrait =
            BoundingSize(Out("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=bbox o.ps 2>&1"));
        EXPECT_GT(portrait.second, portrait.first) << name;
        EXPECT_GT(portrait.first, 500) << name;  // fitted to the page
        if (name == "t24") {
            // The same o.ps is run again on a landscape page and now stays unturned. The choice is
            // thus made when the page is printed, not when the file is written.
            const auto landscape = BoundingSize(Out("gs -q -dSAFER -dBATCH -dNOPAUSE -dDEVICEWIDTHPOINTS=842 "
                                                    "-dDEVICEHEIGHTPOINTS=595 -dFIXEDMEDIA -sDEVICE=bbox o.ps 2>&1"));
            EXPECT_GT(landscape.first, landscape.second);
        }
    }
}

TEST_F(ImageWriterConversion, MarkupTravelsToTheByte)
{
    // Compared as it stands, without Expected: for a marked picture the low green bits of the last
    // pixels must survive too.
    const std::string original = box_->Read("m.rgb");
    ASSERT_EQ(original.size(), 32u * 24u * 3u);
    struct Case {
        const char* output;
        const char* decode;
    };
    // Each command brings the output back to raw RGB. JPEG is left out because its loss would
    // change the low bits.
    const Case cases[] = {
        {"o.png,png", "convert-im6.q16 o.png -depth 8 rgb:-"},
        {"o.tif,tiff", "convert-im6.q16 o.tif -depth 8 rgb:-"},
        {"o.xpm,xpm", "xpmtoppm o.xpm 2>/dev/null | convert-im6.q16 ppm:- -depth 8 rgb:-"},
        {"o.pdf,pdf", "pdfimages o.pdf p >/dev/null 2>&1 && convert-im6.q16 p-000.ppm -depth 8 rgb:-"},
        {"o.eps,eps", "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile=- o.eps "
                      "2>/dev/null | convert-im6.q16 ppm:- -depth 8 rgb:-"},
    };
    for (const Case& c : cases) {
        ExpectQuiet(Convert("m.bmp", c.output), c.output);
        EXPECT_TRUE(Out(c.decode) == original) << c.output;
    }
}

TEST_F(ImageWriterConversion, JpegMarkupQuestion)
{
    // Without a terminal: the question is shown and answered yes.
    harness::RunResult r = Convert("m.bmp", "o.jpg,jpg");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, rastertest::JPEG_MARKUP_QUESTION);
    Picture p = ParsePpm(Out("djpeg -pnm o.jpg"));
    // Yes paints the markup into the picture: red at (7, 7), while (24, 20) keeps the background
    // colour.
    EXPECT_TRUE(Near(PixelAt(p, 7, 7), 255, 0, 0));
    EXPECT_TRUE(Near(PixelAt(p, 24, 20), 200, 201, 200));

    // On a terminal: no keeps the picture, cancel writes nothing.
    const std::string program = harness::ProgramPath();
    int status = -1;
    // script runs the program on a pseudo-terminal fed from the pipe. Its -e option passes on the
    // program's exit status, and /dev/null takes the typescript.
    const std::string shown =
        Out("printf 'n\\n' | script -qec \"" + program + " m.bmp n.jpg,jpg\" /dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Contains(shown, "Mark up warning")) << shown;
    p = ParsePpm(Out("djpeg -pnm n.jpg"));
    // The same point that was red after yes now has the background colour.
    EXPECT_TRUE(Near(PixelAt(p, 7, 7), 200, 201, 200));

    // The first line is not a valid answer, and the c on the second line cancels. Cancelling still
    // exits with 0.
    Out("printf 'what\\nc\\n' | script -qec \"" + program + " m.bmp c.jpg,jpg\" /dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(box_->Exists("c.jpg"));
}

TEST_F(ImageWriterConversion, FailuresOfEveryFormat)
{
    // Each text is the entire standard output of a failing run, so an additional message would
    // fail as well.
    struct Case {
        const char* format;
        std::string missing;   // for no/such/o.X
        std::string folder;    // for an output that is a folder
        std::string full;      // for /dev/full
    };
    box_->Shell("mkdir -p adir");
    const Case cases[] = {
        {"png", "Can't open file!\n", "Can't open file!\n", "Can't save file!\n"},
        {"jpg", "Can't open file!\n", "Can't open file!\n",
         std::string(rastertest::JPEG_MARKUP_QUESTION) + "Output file write error --- out of disk space?\n"},
        // A device cannot take libtiff's seeks: refused before anything is written.
        {"tiff", "no/such/o.x: No such file or directory\n", "adir: Is a directory\n", "Can't write to /dev/full!\n"},
        {"xpm", "Can't open no/such/o.x!\n", "Can't open adir!\n", "Can't write to /dev/full!\n"},
        {"pdf", "Can't open no/such/o.x!\n", "Can't open adir!\n", "Can't write to /dev/full!\n"},
        {"ps", "Can't open no/such/o.x!\n", "Can't open adir!\n", "Can't write to /dev/full!\n"},
        {"eps", "Can't open no/such/o.x!\n", "Can't open adir!\n", "Can't write to /dev/full!\n"},
    };
    for (const Case& c : cases) {
        const std::string format = c.format;
        // t24 has no markup, so even the JPEG run fails without asking the question first.
        harness::RunResult r = Convert("t24.bmp", "no/such/o.x," + format);
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_EQ(r.out, c.missing) << format;
        EXPECT_TRUE(r.created.empty()) << format;
        r = Convert("t24.bmp", "adir," + format);
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_EQ(r.out, c.folder) << format;
        // /dev/full opens normally and refuses every write for lack of space, which reaches the
        // errors after opening. The marked m is used here, so the JPEG run shows its question
        // before the error.
        r = Convert("m.bmp", "/dev/full," + format);
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_EQ(r.out, c.full) << format;
        EXPECT_FALSE(r.timedOut) << format;
    }
}

}  // namespace
