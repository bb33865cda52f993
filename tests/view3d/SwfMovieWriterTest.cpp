// The SWF movie writer on models built by hand: the bit layouts of the frame
// rectangle and outline, read back by a reader of our own; the movie's
// frames, decoded with zlib and compared with still images of the view
// turned as the settings say; and the failures that cut a movie short or
// write none.
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "model/ModelStatistics.h"
#include "shell/ErrorReport.h"
#include "shell/RasterSize.h"
#include "view3d/RenderTestSupport.h"
#include "view3d/SwfMovieWriter.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Bit fields from the most significant bit of each byte on.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Get(int bits)
    {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i) {
            const size_t byte = at_ / 8;
            const int bit = byte < size_ ? (data_[byte] >> (7 - at_ % 8)) & 1 : 0;
            value = value << 1 | static_cast<uint32_t>(bit);
            ++at_;
        }
        return value;
    }
    int64_t GetSigned(int bits)
    {
        const int64_t value = Get(bits);
        return bits > 0 && (value >> (bits - 1)) ? value - (int64_t{1} << bits) : value;
    }
    size_t BitsRead() const { return at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

uint32_t U16(const std::string& s, size_t at)
{
    return static_cast<uint8_t>(s[at]) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8;
}
uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | U16(s, at + 2) << 16; }

struct Tag {
    uint32_t code;
    std::string body;
};

// A movie as a reader of the format sees it.
struct Movie {
    std::string bytes;
    int64_t width = 0, height = 0;  // twips, from the RECT
    uint32_t rate = 0, frameCount = 0;
    std::vector<Tag> tags;
    bool wellFormed = false;  // the tags end with the end tag at the file's end

    int Count(uint32_t code) const
    {
        int n = 0;
        for (const Tag& t : tags)
            n += t.code == code;
        return n;
    }
    // The RGB pixels of every DefineBitsLossless, row by row from the top.
    std::vector<std::string> Frames() const
    {
        std::vector<std::string> frames;
        for (const Tag& t : tags) {
            if (t.code != 20 || t.body.size() < 7)
                continue;
            EXPECT_EQ(static_cast<uint8_t>(t.body[2]), 5);
            const uLongf expected = uLongf{U16(t.body, 3)} * U16(t.body, 5) * 4;
            std::string argb(expected, '\0');
            uLongf length = expected;
            EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(argb.data()), &length,
                                 reinterpret_cast<const Bytef*>(t.body.data() + 7), t.body.size() - 7),
                      Z_OK);
            EXPECT_EQ(length, expected);
            std::string rgb;
            for (size_t i = 0; i + 3 < argb.size(); i += 4) {
                EXPECT_EQ(argb[i], '\0');
                rgb.append(argb, i + 1, 3);
            }
            frames.push_back(rgb);
        }
        return frames;
    }
};

Movie ReadMovie(const std::string& bytes)
{
    Movie m;
    m.bytes = bytes;
    if (bytes.size() < 9 || bytes.compare(0, 4, "FWS\x02") != 0) {
        ADD_FAILURE() << "not an SWF 2 movie";
        return m;
    }
    BitReader rect(reinterpret_cast<const uint8_t*>(bytes.data()) + 8, bytes.size() - 8);
    const int bits = static_cast<int>(rect.Get(5));
    const int64_t xmin = rect.GetSigned(bits), xmax = rect.GetSigned(bits);
    const int64_t ymin = rect.GetSigned(bits), ymax = rect.GetSigned(bits);
    m.width = xmax - xmin;
    m.height = ymax - ymin;
    size_t at = 8 + (rect.BitsRead() + 7) / 8;
    if (at + 4 > bytes.size())
        return m;
    m.rate = U16(bytes, at) >> 8;
    m.frameCount = U16(bytes, at + 2);
    at += 4;
    while (at + 2 <= bytes.size()) {
        const uint32_t header = U16(bytes, at);
        at += 2;
        size_t length = header & 63;
        if (length == 63) {
            if (at + 4 > bytes.size())
                return m;
            length = U32(bytes, at);
            at += 4;
        }
        if (header == 0) {
            m.wellFormed = at == bytes.size();
            return m;
        }
        if (length > bytes.size() - at)
            return m;
        m.tags.push_back({header >> 6, bytes.substr(at, length)});
        at += length;
    }
    return m;
}

// The RECT bytes of the fixed layout, as the format's 15-bit fields give them.
Bytes FixedRect(int w, int h)
{
    const int x = 20 * w, y = 20 * h;
    return {0x78, 0x00, static_cast<uint8_t>((x >> 11) & 0x0F), static_cast<uint8_t>((x >> 3) & 0xFF),
            static_cast<uint8_t>((x << 5) & 0xE0), 0x00, static_cast<uint8_t>((y >> 9) & 0x3F),
            static_cast<uint8_t>((y >> 1) & 0xFF), 0x00};
}

Bytes FixedOutline(int w, int h)
{
    Bytes out = {0x0C, 0x41};
    const auto edge = [&out](uint8_t kind, int delta) {
        out.push_back(kind);
        out.push_back(static_cast<uint8_t>((delta >> 8) & 0xFF));
        out.push_back(static_cast<uint8_t>(delta & 0xFF));
    };
    edge(0xF9, 20 * h);
    edge(0xF8, 20 * w);
    edge(0xF9, -20 * h);
    edge(0xF8, -20 * w);
    out.push_back(0x00);
    return out;
}

TEST(SwfLayout, UpTo819PixelsTheFieldsHaveTheirFixedWidths)
{
    const struct {
        int w, h;
    } sizes[] = {{1, 1}, {100, 50}, {640, 480}, {819, 819}, {819, 1}, {1, 819}, {37, 611}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        EXPECT_EQ(swf::FrameRect(s.w, s.h), FixedRect(s.w, s.h));
        EXPECT_EQ(swf::FrameOutline(s.w, s.h), FixedOutline(s.w, s.h));
    }
    EXPECT_EQ(swf::FrameRect(100, 50), (Bytes{0x78, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x01, 0xF4, 0x00}));
}

TEST(SwfLayout, BitWriterPacksFromTheTopBit)
{
    swf::BitWriter out;
    out.Put(0b101, 3);
    out.PutSigned(-1, 6);
    out.Put(0, 0);
    out.Put(0xABCD, 16);
    EXPECT_EQ(out.Bytes(), (Bytes{0xBF, 0xD5, 0xE6, 0x80}));
    const struct {
        int64_t value;
        int bits;
    } widths[] = {{0, 1}, {-1, 1}, {1, 2}, {16380, 15}, {16400, 16}, {-32768, 16}, {32768, 17}, {-65536, 17}};
    for (const auto& w : widths)
        EXPECT_EQ(swf::SignedBits(w.value), w.bits) << w.value;
}

// Above 819 pixels the RECT takes the width its values need and each edge
// the width of its delta, never more than 17 bits: a reader must find the
// frame's size and a closed rectangle.
TEST(SwfLayout, LargerFramesTakeTheWidthsTheirValuesNeed)
{
    const struct {
        int w, h, rectBits, edgesPerWidth, edgesPerHeight;
    } sizes[] = {
        {820, 819, 16, 1, 1},   {1000, 900, 16, 1, 1},  {1638, 1639, 17, 1, 1},
        {2000, 1700, 17, 1, 1}, {4000, 3300, 18, 2, 2}, {65535, 65535, 22, 20, 20},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        const Bytes rect = swf::FrameRect(s.w, s.h);
        BitReader r(rect.data(), rect.size());
        const int bits = static_cast<int>(r.Get(5));
        EXPECT_EQ(bits, s.rectBits);
        EXPECT_EQ(r.GetSigned(bits), 0);
        EXPECT_EQ(r.GetSigned(bits), 20 * int64_t{s.w});
        EXPECT_EQ(r.GetSigned(bits), 0);
        EXPECT_EQ(r.GetSigned(bits), 20 * int64_t{s.h});
        EXPECT_EQ(rect.size(), (r.BitsRead() + 7) / 8);

        const Bytes outline = swf::FrameOutline(s.w, s.h);
        BitReader o(outline.data(), outline.size());
        EXPECT_EQ(o.Get(6), 0b000011u);  // style change: fill style 0 and a move
        const int moveBits = static_cast<int>(o.Get(5));
        EXPECT_EQ(o.GetSigned(moveBits), 0);
        EXPECT_EQ(o.GetSigned(moveBits), 0);
        EXPECT_EQ(o.Get(1), 1u);
        // The sides in order: down (+y), right (+x), up, left, as runs of edges.
        std::vector<std::pair<int64_t, int64_t>> sides;
        std::vector<int> edgesPerSide;
        int64_t x = 0, y = 0;
        while (o.Get(1) == 1) {
            ASSERT_EQ(o.Get(1), 1u) << "a curved edge";
            const int edgeBits = static_cast<int>(o.Get(4)) + 2;
            EXPECT_GE(edgeBits, 16);
            EXPECT_LE(edgeBits, 17);
            ASSERT_EQ(o.Get(1), 0u) << "a general line";
            const bool vertical = o.Get(1) == 1;
            const int64_t delta = o.GetSigned(edgeBits);
            EXPECT_EQ(edgeBits, std::max(16, swf::SignedBits(delta)));
            (vertical ? y : x) += delta;
            const std::pair<int64_t, int64_t> direction{vertical ? 0 : (delta > 0) - (delta < 0),
                                                        vertical ? (delta > 0) - (delta < 0) : 0};
            if (sides.empty() || sides.back() != direction) {
                sides.push_back(direction);
                edgesPerSide.push_back(0);
            }
            ++edgesPerSide.back();
        }
        EXPECT_EQ(o.Get(5), 0u);  // the rest of the end record
        EXPECT_EQ(outline.size(), (o.BitsRead() + 7) / 8);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(sides, (std::vector<std::pair<int64_t, int64_t>>{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}));
        EXPECT_EQ(edgesPerSide, (std::vector<int>{s.edgesPerHeight, s.edgesPerWidth, s.edgesPerHeight,
                                                  s.edgesPerWidth}));
    }
}

// A grey cube with a red one beside it, above and in front, so that every
// turn of the view shows another picture; in command-line mode with standard
// output captured.
class SwfMovieTest : public harness::ShownMessagesTest {
protected:
    void SetUp() override
    {
        ShownMessagesTest::SetUp();
        // Small frames: a hundred of them render in a moment. TearDown puts the defaults back.
        globalSettings.outputWidth = 48;
        globalSettings.outputHeight = 36;
        scene.Begin();
        rendertest::AddCube(scene.Model());
        const int red = scene.Model().FindOrAddMaterial(Material(1.0, 0.0, 0.0));
        rendertest::AddCube(scene.Model(), Vec3d(2.5, 1.5, 0.75), red);
        scene.Show();
    }

    std::string Path(const std::string& name) const { return box.Path(name).string(); }

    Movie Write(const std::string& name = "o.swf")
    {
        scene.view.WriteSwf(Path(name));
        return box.Exists(name) ? ReadMovie(box.Read(name)) : Movie{};
    }

    // The still image of the view as it stands, rendered as the raster outputs do.
    std::string Still()
    {
        RasterImage image;
        EXPECT_TRUE(scene.view.RenderToImage(image));
        return std::string(reinterpret_cast<const char*>(image.pixels.get()), image.PixelCount() * 3);
    }

    // Exactly the state an export may not change.
    std::string ViewState() const
    {
        const ModelView& v = scene.view;
        std::string text;
        const Matrix3x4& m = v.viewTransform;
        for (double d : {m.t.x, m.t.y, m.t.z, m.X.x, m.X.y, m.X.z, m.Y.x, m.Y.y, m.Y.z, m.Z.x, m.Z.y, m.Z.z,
                         v.viewBox.xmin, v.viewBox.xmax, v.viewBox.ymin, v.viewBox.ymax, v.viewBox.zmin,
                         v.viewBox.zmax, v.visibleBox.xmin, v.visibleBox.xmax, v.visibleBox.ymin, v.visibleBox.ymax,
                         v.scaleX, v.scaleY, v.pixelSize}) {
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "%a ", d);
            text += buffer;
        }
        return text + (v.showProgress ? "progress" : "quiet");
    }

    harness::Sandbox box;
    rendertest::Scene scene;
};

TEST_F(SwfMovieTest, StepAndRateShapeTheHeader)
{
    const struct {
        double step;
        int rate;
        uint32_t frames, rateByte;
    } rows[] = {{3.6, 10, 100, 10}, {7, 10, 51, 10}, {90, 300, 4, 255}, {400, 1, 0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        harness::SettingScope<double> step(&GlobalSettings::swfStep, row.step);
        harness::SettingScope<int> rate(&GlobalSettings::swfFrameRate, row.rate);
        const Movie m = Write();
        EXPECT_TRUE(m.wellFormed);
        EXPECT_EQ(U32(m.bytes, 4), m.bytes.size());
        EXPECT_EQ(m.bytes.substr(17, 2), std::string("\0", 1) + static_cast<char>(row.rateByte));
        EXPECT_EQ(m.frameCount, row.frames);
        EXPECT_EQ(m.width, 20 * 48);
        EXPECT_EQ(m.height, 20 * 36);
        EXPECT_EQ(m.Count(1), static_cast<int>(row.frames));
        EXPECT_EQ(m.Count(20), static_cast<int>(row.frames));
        ASSERT_GE(m.tags.size(), 1u);
        EXPECT_EQ(m.tags[0].code, 9u);
        EXPECT_EQ(m.tags[0].body, "\xFF\xFF\xFF");
        EXPECT_EQ(m.bytes.size() - 2, 21 + 5 + 67 * row.frames + [&m] {
                      size_t packed = 0;
                      for (const Tag& t : m.tags)
                          packed += t.code == 20 ? t.body.size() - 7 : 0;
                      return packed;
                  }());
    }
    EXPECT_EQ(Shown(), "");
}

// Frame k's ids, and each frame's shape placed over the ones before.
TEST_F(SwfMovieTest, EachFrameDefinesItsBitmapAndShapeAndPlacesIt)
{
    harness::SettingScope<double> step(&GlobalSettings::swfStep, 120);
    const Movie m = Write();
    ASSERT_EQ(m.tags.size(), 1u + 3 * 4);
    for (uint32_t k = 0; k < 3; ++k) {
        const Tag* t = &m.tags[1 + 4 * k];
        const uint32_t c = 2 * k + 1;
        EXPECT_EQ(t[0].code, 20u);
        EXPECT_EQ(U16(t[0].body, 0), c);
        EXPECT_EQ(t[1].code, 2u);
        EXPECT_EQ(t[1].body.size(), 39u);
        EXPECT_EQ(U16(t[1].body, 0), c + 1);
        EXPECT_EQ(U16(t[1].body, 13), c);  // the bitmap of the fill
        EXPECT_EQ(t[2].code, 4u);
        EXPECT_EQ(t[2].body.size(), 5u);
        EXPECT_EQ(U16(t[2].body, 0), c + 1);
        EXPECT_EQ(U16(t[2].body, 2), c + 1);
        EXPECT_EQ(t[3].code, 1u);
        EXPECT_EQ(t[3].body, "");
    }
}

// Frame 0 is the still image; frame 1 the still image of the view turned one
// step about the centre of the model's bounding cube, by the axis's rotation.
TEST_F(SwfMovieTest, EachAxisTurnsItsWay)
{
    using Rotate = void (Matrix3x4::*)(const Vec3d&, double);
    const struct {
        int axis;
        Rotate rotate;
        double sign;
    } axes[] = {
        {0, &Matrix3x4::RotateY, -1}, {1, &Matrix3x4::RotateY, 1}, {2, &Matrix3x4::RotateX, -1},
        {3, &Matrix3x4::RotateX, 1},  {4, &Matrix3x4::RotateZ, -1}, {5, &Matrix3x4::RotateZ, 1},
    };
    harness::SettingScope<double> step(&GlobalSettings::swfStep, 30);
    const std::string unturned = Still();
    std::vector<std::string> turned;
    for (const auto& a : axes) {
        SCOPED_TRACE(a.axis);
        harness::SettingScope<int> axis(&GlobalSettings::swfAxis, a.axis);
        const std::vector<std::string> frames = Write().Frames();
        ASSERT_EQ(frames.size(), 12u);
        EXPECT_EQ(frames[0], unturned);

        const Matrix3x4 before = scene.view.viewTransform;
        Box3d cube;
        ComputeBoundingCube(scene.Model(), cube);
        const Vec3d pivot((cube.xmin + cube.xmax) / 2, (cube.ymin + cube.ymax) / 2, (cube.zmin + cube.zmax) / 2);
        (scene.view.viewTransform.*a.rotate)(pivot, a.sign * 30 * 0.017453292519943295);
        const std::string still = Still();
        scene.view.viewTransform = before;
        EXPECT_EQ(frames[1], still);
        EXPECT_NE(frames[1], unturned);
        for (const std::string& other : turned)
            EXPECT_NE(frames[1], other);
        turned.push_back(frames[1]);
    }
}

TEST_F(SwfMovieTest, AnotherAxisValueTurnsNothing)
{
    harness::SettingScope<int> axis(&GlobalSettings::swfAxis, 6);
    const std::vector<std::string> frames = Write().Frames();
    ASSERT_EQ(frames.size(), 100u);
    for (const std::string& frame : frames)
        ASSERT_EQ(frame, frames[0]);
    EXPECT_EQ(frames[0], Still());
}

// A turned and zoomed view stays as the user left it, also when the file
// fails or the movie is cut short.
TEST_F(SwfMovieTest, TheViewStateIsPutBack)
{
    scene.view.viewTransform.RotateX(Vec3d(0.5, 0, 0), 0.3);
    scene.view.viewBox = Box3d{-3.0, -2.5, 0.5, 1.25, -1.0, 1.0};
    scene.view.visibleBox = Box2d{-7.0, 7.0, -5.0, 5.0};
    scene.view.scaleX = 3.5;
    scene.view.scaleY = -3.5;
    scene.view.pixelSize = 1.0 / 3.5;
    const std::string before = ViewState();
    Write();
    EXPECT_EQ(ViewState(), before);
    scene.view.WriteSwf("/dev/full");
    EXPECT_EQ(ViewState(), before);
    EXPECT_EQ(Shown(), "Can't write to /dev/full!\n");
}

int compressCalls = 0;

// zlib's compress for three frames, then a failure.
int FailingFromTheFourthFrame(unsigned char* dest, unsigned long* destLength, const unsigned char* source,
                              unsigned long sourceLength)
{
    if (++compressCalls > 3)
        return Z_MEM_ERROR;
    return compress(dest, destLength, source, sourceLength);
}

// Also at a width whose RECT is longer, which moves the frame count.
TEST_F(SwfMovieTest, ACompressionFailureEndsACompleteShorterMovie)
{
    for (const int width : {48, 1640}) {
        SCOPED_TRACE(width);
        harness::SettingScope<int> w(&GlobalSettings::outputWidth, width);
        compressCalls = 0;
        const swf::Compressor previous = swf::SetCompressor(&FailingFromTheFourthFrame);
        const std::string before = ViewState();
        const Movie m = Write();
        swf::SetCompressor(previous);
        EXPECT_EQ(compressCalls, 4);
        EXPECT_TRUE(m.wellFormed);
        EXPECT_EQ(U32(m.bytes, 4), m.bytes.size());
        EXPECT_EQ(m.width, 20 * width);
        EXPECT_EQ(m.frameCount, 3u);
        EXPECT_EQ(m.Count(1), 3);
        EXPECT_EQ(m.Frames().size(), 3u);
        EXPECT_EQ(Shown(), "Not enough memory!\n");
        EXPECT_TRUE(ErrorWasShown());
        EXPECT_EQ(ViewState(), before);
    }
}

// Each of the three blocks is checked before anything is written: a size
// beyond the raster limit, and blocks a cap refuses one by one.
TEST_F(SwfMovieTest, BlocksThatCannotBeHadWriteNothing)
{
    const std::string before = ViewState();
    {
        harness::SettingScope<int> w(&GlobalSettings::outputWidth, 20000);
        harness::SettingScope<int> h(&GlobalSettings::outputHeight, 20000);
        Write();
        EXPECT_EQ(Shown(), "Not enough memory!\n");
        EXPECT_FALSE(box.Exists("o.swf"));
    }
    // 100 x 100: pixels 30000 bytes, the frame block 40000, zlib's room 40092.
    harness::SettingScope<int> w(&GlobalSettings::outputWidth, 100);
    harness::SettingScope<int> h(&GlobalSettings::outputHeight, 100);
    for (const uint64_t cap : {29999u, 39999u, 40091u}) {
        SCOPED_TRACE(cap);
        PixelAllocationCap limit(cap);
        Write();
        EXPECT_EQ(Shown(), "Not enough memory!\n");
        EXPECT_GE(limit.Refusals(), 1);
        EXPECT_FALSE(box.Exists("o.swf"));
    }
    {
        PixelAllocationCap limit(40092);
        harness::SettingScope<double> step(&GlobalSettings::swfStep, 360);
        EXPECT_EQ(Write().frameCount, 1u);
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(limit.Refusals(), 0);
        EXPECT_TRUE(box.Exists("o.swf"));
        std::filesystem::remove(box.Path("o.swf"));  // clean-up
    }
    EXPECT_EQ(ViewState(), before);
}

TEST_F(SwfMovieTest, SizesTheFormatCannotHoldOrNoModelWriteNothing)
{
    {
        harness::SettingScope<int> w(&GlobalSettings::outputWidth, 65536);
        harness::SettingScope<int> h(&GlobalSettings::outputHeight, 1);
        Write();
        EXPECT_EQ(Shown(), "Can't write to " + Path("o.swf") + "!\n");
    }
    {
        harness::SettingScope<int> w(&GlobalSettings::outputWidth, 0);
        Write();
        EXPECT_EQ(Shown(), "Not enough memory!\n");
    }
    ResetErrorShown();
    scene.view.ClearDirty();
    Write();
    EXPECT_EQ(Shown(), "No drawing to export.\n");
    EXPECT_FALSE(box.Exists("o.swf"));
}

}  // namespace
