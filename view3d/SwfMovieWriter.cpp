// The model turning about an axis, as an uncompressed SWF movie: each frame
// is the software rendering of the view, stored as a zlib-compressed 32-bit
// bitmap and shown by a rectangle filled with it; the view turns a fixed
// step between frames and is put back afterwards.
#include "view3d/SwfMovieWriter.h"

#include "model/ModelReader.h"
#include "model/ModelStatistics.h"
#include "shell/DocumentWindow.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/ModalDialog.h"
#include "shell/RasterImage.h"
#include "shell/RasterSize.h"
#include "shell/ValueRestorer.h"
#include "view3d/ModelDocument.h"
#include "view3d/ModelView.h"
#include "view3d/ModelViewState.h"
#include "view3d/ModelWriterWalk.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

int ZlibCompress(unsigned char* dest, unsigned long* destLength, const unsigned char* source,
                 unsigned long sourceLength)
{
    return compress2(dest, destLength, source, sourceLength, Z_DEFAULT_COMPRESSION);
}

swf::Compressor currentCompressor = &ZlibCompress;

}  // namespace

namespace swf {

void BitWriter::Put(uint32_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i) {
        if (used_ == 8) {
            bytes_.push_back(0);
            used_ = 0;
        }
        if ((value >> i) & 1u)
            bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80u >> used_));
        ++used_;
    }
}

int SignedBits(int64_t value)
{
    int bits = 1;
    while (value < -(int64_t{1} << (bits - 1)) || value >= (int64_t{1} << (bits - 1)))
        ++bits;
    return bits;
}

namespace {

constexpr int RECT_BITS = 15;  // the field width of frames up to 819 pixels
constexpr int MAX_RECT_BITS = 31;  // the most a RECT's 5-bit count can say
constexpr int EDGE_BITS = 16;  // the edge width of frames up to 1638 pixels
constexpr int MAX_EDGE_BITS = 17;  // the most an edge's 4-bit count (bits - 2) can say
constexpr int64_t MAX_EDGE_DELTA = (int64_t{1} << (MAX_EDGE_BITS - 1)) - 1;

// One side of the outline: straight edges along an axis, the longest the
// edge width allows.
void PutSide(BitWriter& out, int64_t delta, bool vertical)
{
    while (delta != 0) {
        const int64_t step = std::clamp(delta, -MAX_EDGE_DELTA, MAX_EDGE_DELTA);
        const int bits = std::max(EDGE_BITS, SignedBits(step));
        out.Put(1, 1);  // edge record
        out.Put(1, 1);  // straight
        out.Put(static_cast<uint32_t>(bits - 2), 4);
        out.Put(0, 1);  // along an axis
        out.Put(vertical ? 1 : 0, 1);
        out.PutSigned(step, bits);
        delta -= step;
    }
}

}  // namespace

std::vector<uint8_t> FrameRect(int width, int height)
{
    const int64_t xmax = int64_t{20} * width;
    const int64_t ymax = int64_t{20} * height;
    const int bits = std::min(MAX_RECT_BITS, std::max({RECT_BITS, SignedBits(xmax), SignedBits(ymax)}));
    BitWriter out;
    out.Put(static_cast<uint32_t>(bits), 5);
    for (const int64_t value : {int64_t{0}, xmax, int64_t{0}, ymax})
        out.PutSigned(value, bits);
    return out.Bytes();
}

std::vector<uint8_t> FrameOutline(int width, int height)
{
    BitWriter out;
    // Style change: move to (0, 0) in 2-bit fields, fill style 0 := 1.
    out.Put(0b000011, 6);
    out.Put(2, 5);
    out.Put(0, 2);
    out.Put(0, 2);
    out.Put(1, 1);
    const int64_t w = int64_t{20} * width;
    const int64_t h = int64_t{20} * height;
    PutSide(out, h, true);
    PutSide(out, w, false);
    PutSide(out, -h, true);
    PutSide(out, -w, false);
    out.Put(0, 6);  // end of shape
    return out.Bytes();
}

Compressor SetCompressor(Compressor replacement)
{
    const Compressor previous = currentCompressor;
    currentCompressor = replacement ? replacement : &ZlibCompress;
    return previous;
}

}  // namespace swf

namespace {

// DefineBitsLossless keeps its sides in 16 bits.
constexpr int MAX_BITMAP_SIDE = 65535;
// Frame k uses the character ids 2k + 1 and 2k + 2, which must fit 16 bits.
constexpr int MAX_FRAMES = 32767;

constexpr uint32_t TAG_SHOW_FRAME = 1;
constexpr uint32_t TAG_DEFINE_SHAPE = 2;
constexpr uint32_t TAG_PLACE_OBJECT = 4;
constexpr uint32_t TAG_SET_BACKGROUND_COLOR = 9;
constexpr uint32_t TAG_DEFINE_BITS_LOSSLESS = 20;
constexpr uint32_t LONG_TAG = 63;

constexpr int FILE_LENGTH_OFFSET = 4;
constexpr int RECT_OFFSET = 8;

// A scale of 20 in x and y (16.16 in 22-bit fields), no rotation, no
// translation: a bitmap pixel on every 20 twips.
constexpr uint8_t BITMAP_MATRIX[] = {0xD9, 0x40, 0x00, 0x05, 0x00, 0x00, 0x00};

// What every frame reuses: the image rendered into, its pixels as 0, R, G, B
// and the room zlib writes into, allocated once per movie.
struct FrameBlocks {
    RasterImage image;
    std::unique_ptr<uint8_t[]> frame;
    size_t frameBytes = 0;
    std::unique_ptr<uint8_t[]> packed;
    size_t packedBytes = 0;

    // False when a size is refused or memory runs out.
    bool Allocate(int width, int height)
    {
        const std::optional<size_t> pixels = RasterByteCount(width, height);
        const std::optional<size_t> frameSize = RasterByteCount(width, height, 4);
        if (width < 1 || height < 1 || !pixels || !frameSize)
            return false;
        // The 4-byte pixels plus 0.2 % and 12 bytes: more than deflate can need.
        const auto packedSize = static_cast<uint64_t>(4.008 * static_cast<double>(*pixels)) + 12;
        image.pixels = AllocatePixelsForOverwrite<RgbColor>(width, height);
        frame = AllocatePixelsForOverwrite<uint8_t>(width, height, 4);
        packed = AllocatePixelRowsForOverwrite(1, static_cast<int64_t>(packedSize));
        if (!image.pixels || !frame || !packed)
            return false;
        image.width = width;
        image.height = height;
        frameBytes = *frameSize;
        packedBytes = static_cast<size_t>(packedSize);
        return true;
    }

    // The rendered pixels as 0, R, G, B, compressed into packed; the
    // compressed length, or nothing when zlib fails.
    std::optional<size_t> Compress()
    {
        const size_t count = image.PixelCount();
        for (size_t i = 0; i < count; ++i) {
            const RgbColor c = image.pixels[i];
            uint8_t* p = frame.get() + 4 * i;
            p[0] = 0;
            p[1] = c.red;
            p[2] = c.green;
            p[3] = c.blue;
        }
        unsigned long length = static_cast<unsigned long>(packedBytes);
        if (currentCompressor(packed.get(), &length, frame.get(), static_cast<unsigned long>(frameBytes)) != Z_OK)
            return std::nullopt;
        return static_cast<size_t>(length);
    }
};

void PutTagHeader(BinaryOutputFile& file, uint32_t code, uint32_t length)
{
    file.PutU16LE(code << 6 | length);
}

// The long form, whatever the length.
void PutLongTagHeader(BinaryOutputFile& file, uint32_t code, uint64_t length)
{
    file.PutU16LE(code << 6 | LONG_TAG);
    file.PutU32LE(static_cast<uint32_t>(length));
}

void PutBytes(BinaryOutputFile& file, const std::vector<uint8_t>& bytes) { file.PutBytes(bytes.data(), bytes.size()); }

// truncate(360 / step) frames, as many as the character ids allow.
int FrameCount(double step)
{
    const double frames = 360.0 / step;
    if (!(frames >= 0.0))
        return 0;
    return frames >= MAX_FRAMES ? MAX_FRAMES : static_cast<int>(frames);
}

// The turn between frames by swfAxis: about the view's y, x or z axis, each
// way; other values turn nothing.
struct AxisTurn {
    void (Matrix3x4::*rotate)(const Vec3d& pivot, double angle);
    double sign;
};
constexpr AxisTurn AXIS_TURNS[] = {
    {&Matrix3x4::RotateY, -1.0}, {&Matrix3x4::RotateY, 1.0}, {&Matrix3x4::RotateX, -1.0},
    {&Matrix3x4::RotateX, 1.0},  {&Matrix3x4::RotateZ, -1.0}, {&Matrix3x4::RotateZ, 1.0},
};

// Turns the view one step about the centre of its box.
void TurnView(ModelView& view)
{
    const int axis = globalSettings.swfAxis;
    if (axis < 0 || axis >= static_cast<int>(std::size(AXIS_TURNS)))
        return;
    const Box3d& b = view.viewBox;
    const Vec3d pivot((b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2, (b.zmin + b.zmax) / 2);
    const AxisTurn& turn = AXIS_TURNS[axis];
    (view.viewTransform.*turn.rotate)(pivot, turn.sign * globalSettings.swfStep * RADIANS_PER_DEGREE);
}

// The frame layouts of one movie's size.
struct FrameLayout {
    std::vector<uint8_t> rect;
    std::vector<uint8_t> outline;
};

void PutHeader(BinaryOutputFile& file, const FrameLayout& layout, int frames)
{
    file.PutBytes("FWS", 3);
    file.PutU8(2);
    file.PutU32LE(21);  // the length, set at the end
    PutBytes(file, layout.rect);
    file.PutU8(0);
    file.PutU8(static_cast<uint32_t>(std::clamp(globalSettings.swfFrameRate, 0, 255)));
    file.PutU16LE(static_cast<uint32_t>(frames));
    PutTagHeader(file, TAG_SET_BACKGROUND_COLOR, 3);
    file.PutBytes("\xFF\xFF\xFF", 3);
}

// Frame k: its bitmap (packed bytes of the blocks), the shape filled with
// it, the shape placed over the frames before, and the frame shown.
void PutFrame(BinaryOutputFile& file, const FrameLayout& layout, const FrameBlocks& blocks, size_t packed, int k)
{
    const auto bitmap = static_cast<uint32_t>(2 * k + 1);
    PutLongTagHeader(file, TAG_DEFINE_BITS_LOSSLESS, packed + 7);
    file.PutU16LE(bitmap);
    file.PutU8(5);  // 32-bit pixels
    file.PutU16LE(static_cast<uint32_t>(blocks.image.width));
    file.PutU16LE(static_cast<uint32_t>(blocks.image.height));
    file.PutBytes(blocks.packed.get(), packed);

    PutLongTagHeader(file, TAG_DEFINE_SHAPE,
                     2 + layout.rect.size() + 4 + sizeof BITMAP_MATRIX + 2 + layout.outline.size());
    file.PutU16LE(bitmap + 1);
    PutBytes(file, layout.rect);
    file.PutU8(1);  // one fill style: the bitmap, repeating
    file.PutU8(0x40);
    file.PutU16LE(bitmap);
    file.PutBytes(BITMAP_MATRIX, sizeof BITMAP_MATRIX);
    file.PutU8(0);  // no line styles
    file.PutU8(0x10);  // 1 fill bit, 0 line bits
    PutBytes(file, layout.outline);

    PutTagHeader(file, TAG_PLACE_OBJECT, 5);
    file.PutU16LE(bitmap + 1);  // the shape
    file.PutU16LE(bitmap + 1);  // its depth
    file.PutU8(0);  // identity matrix

    PutTagHeader(file, TAG_SHOW_FRAME, 0);
}

// The header, the frames and the end tag; false when zlib failed and the
// movie ends with the frames before.
bool WriteMovie(ModelView& view, FrameBlocks& blocks, BinaryOutputFile& file)
{
    RasterImage& image = blocks.image;
    const int frames = FrameCount(globalSettings.swfStep);
    const FrameLayout layout{swf::FrameRect(image.width, image.height), swf::FrameOutline(image.width, image.height)};
    PutHeader(file, layout, frames);

    int written = 0;
    for (; written < frames; ++written) {
        {
            // The movie's progress, not the frame's.
            ValueRestorer<bool> progress(view.showProgress);
            view.showProgress = false;
            view.RenderOnBackground(image, false);
        }
        view.ReportWriteProgress(static_cast<int>(static_cast<double>(written + 1) / frames * 100), true);

        const std::optional<size_t> packed = blocks.Compress();
        if (!packed)
            break;
        PutFrame(file, layout, blocks, *packed, written);
        TurnView(view);
    }
    file.PutU16LE(0);  // end
    const int64_t length = file.Tell();
    if (written < frames) {
        // After the RECT and the frame rate: offset 19 up to 819 pixels.
        file.Seek(RECT_OFFSET + static_cast<int64_t>(layout.rect.size()) + 2);
        file.PutU16LE(static_cast<uint32_t>(written));
    }
    file.Seek(FILE_LENGTH_OFFSET);
    file.PutU32LE(static_cast<uint32_t>(length));
    return written == frames;
}

}  // namespace

void ModelView::WriteSwf(const std::string& path)
{
    if (!HasModelToWrite(*this))
        return;
    ExportSize size;
    if (!ChooseExportSize(canvas, false, size))
        return;
    // A wider side would wrap in the bitmaps' 16-bit fields.
    if (size.width > MAX_BITMAP_SIDE || size.height > MAX_BITMAP_SIDE) {
        ShowCannotWrite(path);
        return;
    }
    FrameBlocks blocks;
    if (!blocks.Allocate(size.width, size.height)) {
        ShowError("Not enough memory!");
        return;
    }
    ModelViewState saved(*this);
    if (!size.keepArea)
        ComputeBoundingCube(Model(), viewBox);
    ReportWriteProgress(0, true);
    bool complete = true;
    // The frame count and the file length are patched at the end.
    BinaryOutputFile file(WriteOrder::Patched);
    RunModelWriter(*this, file, path, [&](const ModelWriterWalk&, BinaryOutputFile& out) {
        complete = WriteMovie(*this, blocks, out);
    });
    EndWriteProgress();
    // The movie stands with the frames before the failure; the user learns it was cut short.
    if (!complete)
        ShowError("Not enough memory!");
}
