// The TIFF reader on files made by ImageMagick and the libtiff tools: pages,
// compressions, bilevel pages as 1-bit images (striped, tiled, either
// photometric), orientations, alpha, and files libtiff refuses.
#include "raster/TiffReader.h"
#include "raster/TiffBridge.h"
#include "shell/ErrorReport.h"
#include "platform/ZafEvents.h"
#include "shell/GlobalSettings.h"
#include "shell/Reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"

namespace {

using namespace rastertest;

// Makes one set of TIFF fixtures for the whole suite, with ImageMagick and the libtiff tools and
// then by patching bytes in C++. The tests load them through the fixture's reader and compare raw
// RGB with ImageMagick's decoding of the same file, or with the same picture stored in another
// strip or tile layout. Each load replaces the reader's images, so a result needed for a later
// comparison is copied first. Damaged files are judged by the message shown and the image count,
// and for bad strips by the program's exit status too. The last tests check when libtiff is loaded
// and how a failure to load it is reported.
class TiffReaderTest : public ReaderFixtureSuite<TiffReaderTest, TiffReader> {
protected:
    static void SetUpTestSuite()
    {
        // The variants made with tiffset change one directory entry and leave the pixel data
        // alone, so the tags contradict the data: 256 is the width, 257 the height, 258 the bits
        // per sample, 274 the orientation and 277 the samples per pixel. With set -e the first
        // tool that fails ends the script.
        const std::string script =
            "set -e\n"
            "C=convert-im6.q16\n"
            "$C -size 97x61 gradient:navy-gold -swirl 90 -depth 8 base.png\n"
            "$C base.png \\( base.png -negate \\) \\( base.png -flip \\) m.tif\n"
            "$C base.png -type bilevel -depth 1 bw.tif\n"
            "$C base.png -type bilevel -compress group4 g4.tif\n"
            "tiffcp -t -w 16 -l 16 bw.tif tl.tif\n"
            "cp bw.tif o2.tif && tiffset -s 274 2 o2.tif\n"
            "$C -size 2x2 xc:'#ffffff80' -depth 8 al.tif\n"
            "$C base.png -compress None -define tiff:rows-per-strip=61 u.tif\n"
            "printf 'II*\\0' > bad.tif && tail -c +5 u.tif >> bad.tif && printf 'XX' | dd of=bad.tif bs=1 "
            "conv=notrunc 2>/dev/null\n"
            "head -c 9000 u.tif > cut.tif\n"
            "cp u.tif huge.tif && tiffset -s 256 100000 huge.tif && tiffset -s 257 100000 huge.tif\n"
            "cp bw.tif hugebw.tif && tiffset -s 256 100000 hugebw.tif && tiffset -s 257 100000 hugebw.tif\n"
            "cp u.tif zero.tif && tiffset -s 256 0 zero.tif\n"
            "$C base.png -type bilevel -depth 1 -compress None two.tif && tiffset -s 277 2 two.tif\n"
            "$C base.png -depth 16 -compress None wide.tif\n"
            "cp wide.tif d12.tif && tiffset -s 258 12 d12.tif\n"
            "$C base.png -compress None -define tiff:rows-per-strip=3 s3.tif\n"
            "$C base.png -compress lzw -define tiff:rows-per-strip=1 s1.tif\n"
            "$C -size 97x200 gradient:navy-gold -swirl 90 -depth 8 -define tiff:rows-per-strip=200 tall.tif\n"
            "tiffcp -c lzw -t -w 16 -l 16 tall.tif t16.tif\n"
            "cp s3.tif s3o4.tif && tiffset -s 274 4 s3o4.tif\n"
            "$C -size 41x40 gradient:'#ff000000'-'#0000ffff' -define tiff:rows-per-strip=2 a2.tif\n"
            "$C -size 41x40 gradient:'#ff000000'-'#0000ffff' -define tiff:rows-per-strip=40 a40.tif\n";
        MakeFixtures(script);
        // These patches read files the script has made, so the && skips them when the script
        // failed; a patch that finds an unexpected layout also clears the flag.
        fixturesMade_ = fixturesMade_ && PatchStripOffset("u.tif", "far.tif", 100000000) &&
                        SpoilMiddleStrip("s1.tif", "bad-s1.tif") && SpoilMiddleStrip("t16.tif", "bad-t16.tif");
    }

    // Reads a little-endian number of up to 4 bytes. The caller keeps at + bytes within the file.
    static uint32_t Get(const std::string& file, size_t at, int bytes)
    {
        uint32_t v = 0;
        // Starts at the last byte, the most significant: 11 01 gives 0x01, then 0x0111, which is
        // 273. The cast keeps a byte of 0x80 or more from being sign-extended over the higher
        // bits.
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(file[at + static_cast<size_t>(i)]);
        return v;
    }

    // A copy of a little-endian file of many strips (or tiles) whose middle
    // one is overwritten with 0xFF bytes, which LZW cannot decode.
    static bool SpoilMiddleStrip(const std::string& from, const std::string& to)
    {
        std::string file = box_->Read(from);
        // The header takes 8 bytes, and only the "II" byte order suits Get.
        if (file.size() < 8 || file.compare(0, 2, "II") != 0)
            return false;
        const size_t directory = Get(file, 4, 4);
        const uint32_t entries = Get(file, directory, 2);
        size_t offsets = 0;
        size_t counts = 0;
        uint32_t strips = 0;
        // Byte counts may be stored in 2 or 4 bytes each, which the entry's type tells; offsets
        // are read as 4 bytes each.
        int countBytes = 4;
        for (uint32_t i = 0; i < entries; ++i) {
            // A directory is a 2-byte entry count followed by 12-byte entries: tag, type, value
            // count, then the value or its file position. Entry 3 starts 38 bytes in.
            const size_t entry = directory + 2 + 12 * i;
            const uint32_t tag = Get(file, entry, 2);
            // 273 and 279 are the offsets and byte counts of strips, 324 and 325 those of tiles.
            if (tag == 273 || tag == 324) {
                strips = Get(file, entry + 4, 4);
                offsets = Get(file, entry + 8, 4);
            } else if (tag == 279 || tag == 325) {
                countBytes = Get(file, entry + 2, 2) == 3 ? 2 : 4;
                counts = Get(file, entry + 8, 4);
            }
        }
        // From three strips up, even 2-byte counts need 6 bytes and no longer fit in the entry, so
        // both value fields are file positions, as the reads below take them to be.
        if (strips < 3 || offsets == 0 || counts == 0)
            return false;
        // For 97x200 in 16x16 tiles there are 7 * 13 = 91, so tile 45 is spoiled and the ones
        // before it still decode.
        const size_t at = Get(file, offsets + 4 * (strips / 2), 4);
        const size_t size = Get(file, counts + countBytes * (strips / 2), countBytes);
        // The replacement has the same length, so the other offsets in the file stay valid.
        file.replace(at, size, size, '\xFF');
        box_->Write(to, file);
        return true;
    }

    // A copy of a one-strip little-endian file whose strip offset is changed
    // (tiffset cannot set it).
    static bool PatchStripOffset(const std::string& from, const std::string& to, uint32_t offset)
    {
        std::string file = box_->Read(from);
        auto get = [&](size_t at, int bytes) {
            uint32_t v = 0;
            for (int i = bytes - 1; i >= 0; --i)
                v = (v << 8) | static_cast<uint8_t>(file[at + static_cast<size_t>(i)]);
            return v;
        };
        if (file.size() < 8 || file.compare(0, 2, "II") != 0)
            return false;
        const size_t directory = get(4, 4);
        const uint32_t entries = get(directory, 2);
        for (uint32_t i = 0; i < entries; ++i) {
            const size_t entry = directory + 2 + 12 * i;
            // A single offset is stored in the entry itself, so the value field can be overwritten
            // in place. With more strips it would hold the position of a list instead.
            if (get(entry, 2) == 273 && get(entry + 4, 4) == 1) {
                // Low byte first: 100000000 is 0x05F5E100 and is stored as 00 E1 F5 05.
                for (int b = 0; b < 4; ++b)
                    file[entry + 8 + static_cast<size_t>(b)] = static_cast<char>(offset >> (8 * b));
                box_->Write(to, file);
                return true;
            }
        }
        // No entry for a single strip was found; nothing is written, and the suite's fixtures
        // count as not made.
        return false;
    }

    // ImageMagick's pixels of a page, turned upright.
    static std::string Decode(const std::string& name, int page = 0)
    {
        // The quotes keep the shell from treating the page number in brackets as a file pattern.
        // The output is three bytes a pixel without a header, the form RawRgb is compared with.
        return box_->ShellOutput("convert-im6.q16 '" + name + "[" + std::to_string(page) +
                                 "]' -auto-orient -depth 8 rgb:-");
    }
};

TEST_F(TiffReaderTest, ThreePagesGiveThreeImages)
{
    const Shown shown = Load("m.tif");
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(shown.messages, "");
    ASSERT_EQ(reader.imageCount, 3);
    // The second page is the negative of the first and the third is its mirror image top to
    // bottom, so pages in the wrong order fail the comparison.
    for (int page = 0; page < 3; ++page) {
        EXPECT_NE(reader.images[page].pixels, nullptr);
        EXPECT_EQ(reader.images[page].bits, nullptr);
        EXPECT_TRUE(RawRgb(reader.images[page]) == Decode("m.tif", page)) << page;
    }
    const std::string info = reader.InfoText();
    EXPECT_NE(info.find("\r\nFormat: TIFF\r\nDimensions: 97x61"), std::string::npos) << info;
}

TEST_F(TiffReaderTest, BilevelPagesBecomeOneBitImages)
{
    ASSERT_TRUE(Load("bw.tif").ok);
    ASSERT_NE(reader.images[0].bits, nullptr);
    const std::string striped = RawRgb(reader.images[0]);
    // A row of 97 pixels takes 13 bytes. The bits are copied because the next Load on this reader
    // replaces the image.
    const std::string stripedBits(reinterpret_cast<const char*>(reader.images[0].bits.get()), 13 * 61);

    // Min-is-white (group 4) and tiles give the same 1-bit rows.
    for (const char* name : {"g4.tif", "tl.tif"}) {
        const Shown shown = Load(name);
        ASSERT_TRUE(shown.ok) << name << shown.messages;
        ASSERT_NE(reader.images[0].bits, nullptr) << name;
        EXPECT_EQ(reader.images[0].pixels, nullptr);
        EXPECT_EQ(reader.images[0].bitStride, 13);
        EXPECT_TRUE(RawRgb(reader.images[0]) == Decode(name)) << name;
        EXPECT_TRUE(RawRgb(reader.images[0]) == striped) << name;
        // Only 12 of the 13 bytes are compared: the last holds one pixel and 7 padding bits, which
        // may differ between files. That pixel is covered by the RGB comparison above.
        for (int row = 0; row < 61; ++row)
            for (int byte = 0; byte < 12; ++byte)
                ASSERT_EQ(reader.images[0].bits[static_cast<size_t>(row * 13 + byte)],
                          static_cast<uint8_t>(stripedBits[static_cast<size_t>(row * 13 + byte)]))
                    << name << " " << row;
    }

    // Another orientation goes through the RGBA raster, upright.
    ASSERT_TRUE(Load("o2.tif").ok);
    EXPECT_EQ(reader.images[0].bits, nullptr);
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("o2.tif"));
}

TEST_F(TiffReaderTest, AlphaDividesBy256)
{
    ASSERT_TRUE(Load("al.tif").ok);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(reader.images[0].GetPixel(i), (RgbColor{190, 190, 190}));
    // With key 0 the background adds nothing, which leaves the alpha division alone: 255 * 128 /
    // 256 is cut to 127, where dividing by 255 would give 128.
    globalSettings.backgroundKey = 0;
    ASSERT_TRUE(Load("al.tif").ok);
    EXPECT_EQ(reader.images[0].GetPixel(0), (RgbColor{127, 127, 127}));
    // The settings outlive this test, so the key must not stay at 0 for later ones.
    globalSettings.backgroundKey = 8;
}

// Pages of small strips or tiles are read band by band, a page of one strip
// as one raster: the pixels are the same either way.
TEST_F(TiffReaderTest, StripsAndTilesGiveTheSamePixels)
{
    // The sizes leave partial pieces at the edges: 61 rows in strips of 3 end with a strip of one
    // row, and 97x200 in tiles of 16 ends with one used column and 8 used rows.
    const std::pair<const char*, const char*> pairs[] = {{"s3.tif", "u.tif"}, {"s1.tif", "u.tif"}, {"t16.tif", "tall.tif"}};
    for (const auto& [name, oneStrip] : pairs) {
        // The one-strip file is checked against ImageMagick first, so that it can then serve as
        // the reference for the other layout.
        ASSERT_TRUE(Load(oneStrip).ok) << oneStrip;
        const std::string whole = RawRgb(reader.images[0]);
        ASSERT_TRUE(whole == Decode(oneStrip)) << oneStrip;
        const Shown shown = Load(name);
        ASSERT_TRUE(shown.ok) << name << shown.messages;
        EXPECT_EQ(shown.messages, "") << name;
        ASSERT_EQ(reader.imageCount, 1) << name;
        EXPECT_TRUE(RawRgb(reader.images[0]) == whole) << name;
    }
    // Bottom-left rows come out upright.
    ASSERT_TRUE(Load("s3o4.tif").ok);
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("s3o4.tif"));

    // Alpha over the background, in bands of two rows and in one strip.
    ASSERT_TRUE(Load("a40.tif").ok);
    // The alpha changes from row to row, so a band blended with the wrong rows would show. Decode
    // cannot be the reference here, since its RGB output is not blended with the reader's
    // background.
    const std::string oneStrip = RawRgb(reader.images[0]);
    ASSERT_TRUE(Load("a2.tif").ok);
    EXPECT_TRUE(RawRgb(reader.images[0]) == oneStrip);
}

// Keeps every text in order, not just the last, so that a line shown briefly during a load can
// still be found afterwards.
class RecordingStatusWindow : public ZafStatusWindow {
public:
    void SetText(const std::string& text) override { texts.push_back(text); }
    void Redraw() override {}
    std::vector<std::string> texts;
};

// A bad strip in the middle of a page read band by band fails the page as
// one raster of it fails: libtiff's message, status 1, and no line shown.
TEST_F(TiffReaderTest, BadStripFailsThePageWithNoLineShown)
{
    for (const char* name : {"bad-s1.tif", "bad-t16.tif"}) {
        RecordingStatusWindow status;
        reader.statusWindow = &status;
        // The clock moves on by 1000 at each reading, so the progress shown does not depend on how
        // fast the machine decodes.
        SetProgressClock([tick = int64_t{0}]() mutable { return tick += 1000; });
        const Shown shown = Load(name);
        // The clock and the window are taken out before the checks, because a failed ASSERT leaves
        // the test at once and the reader would keep a pointer to the local window.
        SetProgressClock({});
        reader.statusWindow = nullptr;
        EXPECT_FALSE(shown.ok) << name;
        EXPECT_EQ(shown.messages, "Using code not yet in table\n") << name;
        EXPECT_EQ(reader.imageCount, 0) << name;
        // Without any recorded text the loop below would pass without checking anything.
        ASSERT_FALSE(status.texts.empty()) << name;
        for (const std::string& text : status.texts)
            EXPECT_EQ(text.find(" line"), std::string::npos) << name << ": " << text;

        // The same file through the program in its own process must give the same single message
        // and a failing exit status.
        const harness::RunResult run = box_->Run({name, "out.bmp,bmp"});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.out, "Using code not yet in table\n") << name;
    }
}

TEST_F(TiffReaderTest, RefusedFilesShowOneMessage)
{
    // Bad magic, cut, strips past the end, 12-bit samples, bilevel with two
    // samples a pixel, width 0, and a missing file.
    for (const char* name : {"bad.tif", "cut.tif", "far.tif", "d12.tif", "two.tif", "zero.tif", "no-such.tif"}) {
        const Shown shown = Load(name);
        EXPECT_FALSE(shown.ok) << name;
        // This must come before the next check: for an empty string, find returns npos and size()
        // - 1 wraps to the same value, so the comparison would pass.
        ASSERT_FALSE(shown.messages.empty()) << name;
        // The first line break is also the last character, so exactly one line was shown.
        EXPECT_EQ(shown.messages.find('\n'), shown.messages.size() - 1) << name << shown.messages;
        EXPECT_EQ(reader.imageCount, 0) << name;
    }
    // At 100000x100000 the pixels would take 30 GB as RGB and 1.25 GB at one bit each.
    for (const char* name : {"huge.tif", "hugebw.tif"}) {
        const Shown shown = Load(name);
        EXPECT_FALSE(shown.ok) << name;
        EXPECT_EQ(shown.messages, "Not enough memory for parsing!\n") << name;
    }
}

// libtiff is loaded by the first TIFF a run reads or writes, as the loader's
// own log shows; other runs map none of it.
TEST(TiffLoading, OnlyTiffRunsLoadTheLibrary)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("convert-im6.q16 -size 5x3 xc:teal a.bmp && convert-im6.q16 a.bmp a.tif"), 0);
    harness::RunOptions options;
    // Makes the dynamic loader write its library searches and initialisations to standard error.
    options.env["LD_DEBUG"] = "libs";
    const harness::RunResult other = sandbox.Run({"a.bmp", "o.png,png"}, options);
    EXPECT_EQ(other.status, 0) << other.out;
    // Shows that the loader did write its log; otherwise the absence of libtiff from it would
    // prove nothing.
    EXPECT_NE(other.err.find("calling init: "), std::string::npos) << "no loader log: " << other.err;
    EXPECT_EQ(other.err.find("libtiff"), std::string::npos) << other.err;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"a.tif", "o.png,png"},
                                                 std::vector<std::string>{"a.bmp", "o.tif,tiff"}}) {
        const std::string output = args[1].substr(0, args[1].find(','));
        // Both runs' outputs are removed beforehand, o.png being left from the run above, so the
        // file found afterwards was written by this run.
        sandbox.Shell("rm -f " + output);
        const harness::RunResult run = sandbox.Run(args, options);
        EXPECT_EQ(run.status, 0) << args[0] << run.out;
        EXPECT_TRUE(sandbox.Exists(output)) << output;
        EXPECT_NE(run.err.find("calling init: "), std::string::npos) << run.err;
        // The slash before the name and the line break after it match a full path in the log, not
        // a search for the bare name.
        EXPECT_NE(run.err.find("/libtiff.so.6\n"), std::string::npos) << args[0];
    }
}

// A library that cannot be loaded, or one without the calls, says why.
TEST(TiffLoading, MissingLibraryOrCallIsNamed)
{
    std::string error;
    EXPECT_EQ(OpenTiffLibrary("libvantoric-no-such-tiff.so.6", error), nullptr);
    EXPECT_NE(error.find("libvantoric-no-such-tiff.so.6"), std::string::npos) << error;
    // This library exists and loads but lacks the TIFF calls, so the message names the library and
    // a missing call.
    EXPECT_EQ(OpenTiffLibrary("libz.so.1", error), nullptr);
    EXPECT_EQ(error, "libz.so.1 has no TIFFClose");
    const std::unique_ptr<TiffLibrary> tiff = OpenTiffLibrary("libtiff.so.6", error);
    ASSERT_NE(tiff, nullptr) << error;
    // Calling through the table shows that its pointers lead to working functions; the options go
    // back to the library that allocated them.
    TIFFOpenOptions* options = tiff->TIFFOpenOptionsAlloc();
    EXPECT_NE(options, nullptr);
    tiff->TIFFOpenOptionsFree(options);
}

}  // namespace
