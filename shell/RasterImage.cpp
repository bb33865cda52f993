#include "shell/RasterImage.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "shell/RasterSize.h"
#include "shell/ErrorReport.h"
#include "shell/Numeric.h"
#include "shell/OutputFile.h"

namespace {

// Sampling step of thick lines: 1/sqrt(2), so that neighbouring samples never
// leave a pixel gap.
constexpr double SAMPLE_STEP = 0.7071067811865476;

// The sample sequences step by repeated addition. When the first sample worth
// taking lies further along than this many steps, the sequence jumps there by
// one multiplication instead of walking (a line or cap reaching far outside
// the image); nearer starts walk, so ordinary lines keep their exact samples.
constexpr int64_t WALKED_STEPS = 4096;

// Caps with more angle steps than this turn by direct angles over the part
// of the circle that can reach the image, instead of by repeated rotation.
constexpr int64_t ROTATED_CAP_STEPS = 65536;

// The byte of 1/255 that callers holding 0 to 255 scale by.
constexpr double BYTE_TO_UNIT = 0.00392156862745098;

int64_t FloorDiv(__int128 numerator, int64_t denominator)
{
    __int128 quotient = numerator / denominator;
    if (numerator % denominator != 0 && (numerator < 0) != (denominator < 0))
        --quotient;
    return static_cast<int64_t>(quotient);
}

// Clips the parameter range [lo, hi] of origin + u * direction to the box;
// false when nothing of it lies inside.
bool ClipParameter(double ox, double oy, double dx, double dy, double bx0, double by0, double bx1,
                   double by1, double& lo, double& hi)
{
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ox - bx0, bx1 - ox, oy - by0, by1 - oy};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double u = q[i] / p[i];
        if (p[i] < 0)
            lo = std::max(lo, u);
        else
            hi = std::min(hi, u);
    }
    return lo <= hi;
}

// A thick line's band: its ends (through pixel centres for odd widths),
// and, for ends apart, its unit direction, normal and the corner the
// samples start from.
struct Band {
    double fx0, fy0, fx1, fy1;
    double length = 0, dx = 0, dy = 0, nx = 0, ny = 0, startX = 0, startY = 0;
};

Band BandOf(int w, int x0, int y0, int x1, int y1)
{
    Band band{static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1), static_cast<double>(y1)};
    if (w % 2 != 0) {
        // Odd widths run through pixel centres.
        band.fx0 += 0.5;
        band.fy0 += 0.5;
        band.fx1 += 0.5;
        band.fy1 += 0.5;
    }
    if (x0 == x1 && y0 == y1)
        return band;
    const double ex = band.fx1 - band.fx0, ey = band.fy1 - band.fy0;
    band.length = std::sqrt(ex * ex + ey * ey);
    band.dx = ex / band.length;
    band.dy = ey / band.length;
    band.nx = -band.dy;
    band.ny = band.dx;
    const double half = w / 2.0 - 0.5;
    band.startX = band.fx0 - half * band.nx;
    band.startY = band.fy0 - half * band.ny;
    return band;
}

// A round cap of width w: rays from the centre, turned in quarter circles of
// (w - 1) steps, each sampled from the radius inwards.
struct CapGeometry {
    int64_t k;
    double angleStep;
    double radius;
};

CapGeometry CapOf(int w)
{
    const int64_t k = std::max<int64_t>(int64_t{w} - 1, 2);
    return {k, (std::numbers::pi / 2) / static_cast<double>(k), w / 2.0 - 1.5 + SAMPLE_STEP - 0.000001};
}

// Each ray of a full turn by repeated rotation, starting straight along y.
template <class Ray>
void TurnRays(double angleStep, Ray ray)
{
    double vx = 0, vy = 1;
    double remaining = 2 * std::numbers::pi;
    const double c = std::cos(angleStep), s = std::sin(angleStep);
    do {
        ray(vx, vy);
        const double nx = vx * c - vy * s;
        const double ny = vy * c + vx * s;
        vx = nx;
        vy = ny;
        remaining -= angleStep;
    } while (remaining >= 0);
}

// Where one drawing's pixels go, resolved once: the colour array or the
// markup layer, and the value each pixel takes.
template <class T>
struct Ink {
    T* base;
    T value;
    size_t width;
    int height;
    bool bottomUp;

    T* Row(int y) const { return base + static_cast<size_t>(bottomUp ? height - 1 - y : y) * width; }
    void Put(int x, int y) const { Row(y)[x] = value; }
    void Span(int y, int x0, int x1) const
    {
        T* row = Row(y);
        std::fill(row + x0, row + x1 + 1, value);
    }
};

// The fast paths below skip every clip and bound: they take lines whose
// samples all lie this far inside the image, on images small enough that a
// sample's coordinate keeps a sub-pixel margin far above its rounding.
constexpr int INNER_SIDE_LIMIT = 1 << 20;
constexpr int CAP_SHAPE_WIDTHS = 64;
// A cap sample this close to a pixel edge is placed by its own sum each time.
constexpr double EDGE_MARGIN = 1e-6;

bool Inside(int64_t lo, int64_t hi, int64_t margin, int limit)
{
    return lo - margin >= 0 && hi + margin < limit;
}

// The pixels a round cap of one pen width leaves around a centre, as runs of
// a row in offsets from the centre's integer part. The samples are the
// cap's own, ray by ray; a centre inside the image truncates each at its
// floor, which is the centre's integer part plus the floor of its offset,
// unless the sample lies within rounding of a pixel edge: those few are
// kept as offsets and summed with the centre at each cap.
struct CapShape {
    struct Run {
        int dy;
        int x0;
        int x1;
    };
    std::vector<Run> runs;
    std::vector<std::pair<double, double>> loose;
};

const CapShape& CapShapeOf(int w)
{
    thread_local std::vector<std::unique_ptr<CapShape>> shapes(CAP_SHAPE_WIDTHS + 1);
    std::unique_ptr<CapShape>& slot = shapes[static_cast<size_t>(w)];
    if (slot)
        return *slot;
    slot = std::make_unique<CapShape>();
    CapShape& shape = *slot;

    const double q = SAMPLE_STEP;
    const CapGeometry cap = CapOf(w);
    const double h = w % 2 != 0 ? 0.5 : 0.0;
    const int reach = w / 2 + 2;
    const int side = 2 * reach + 1;
    std::vector<uint8_t> marked(static_cast<size_t>(side) * side, 0);
    auto edgeFree = [](double v) {
        const double f = v - std::floor(v);
        return f >= EDGE_MARGIN && f <= 1 - EDGE_MARGIN;
    };

    TurnRays(cap.angleStep, [&](double vx, double vy) {
        for (double r = cap.radius; r >= 0; r -= q) {
            const double px = r * vx, py = r * vy;
            const double ax = h + px, ay = h + py;
            if (edgeFree(ax) && edgeFree(ay))
                marked[static_cast<size_t>(std::floor(ay) + reach) * side + static_cast<size_t>(std::floor(ax) + reach)] = 1;
            else
                shape.loose.emplace_back(px, py);
        }
    });

    for (int y = 0; y < side; ++y) {
        const uint8_t* row = marked.data() + static_cast<size_t>(y) * side;
        for (int x = 0; x < side;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < side && row[x])
                ++x;
            shape.runs.push_back({y - reach, first - reach, x - 1 - reach});
        }
    }
    return shape;
}

template <class T>
void InnerCap(const Ink<T>& ink, int w, int x, int y, double cx, double cy, uint64_t& steps)
{
    const CapShape& shape = CapShapeOf(w);
    for (const CapShape::Run& run : shape.runs) {
        ++steps;
        ink.Span(y + run.dy, x + run.x0, x + run.x1);
    }
    for (const auto& [px, py] : shape.loose) {
        ++steps;
        ink.Put(SaturateToInt(cx + px), SaturateToInt(cy + py));
    }
}

// The thin and thick lines of DrawThinLine and DrawThickLine for a line whose
// pixels all lie inside the image: the same steps and samples, with nothing
// to clip. False, having drawn nothing, for any other line.
template <class T>
bool DrawInnerLine(const Ink<T>& ink, int penWidth, int x0, int y0, int x1, int y1, uint64_t& steps)
{
    const int width = static_cast<int>(ink.width);
    if (width > INNER_SIDE_LIMIT || ink.height > INNER_SIDE_LIMIT)
        return false;
    const int64_t margin = penWidth >= 2 ? int64_t{penWidth} + 3 : 0;
    if (!Inside(std::min(x0, x1), std::max(x0, x1), margin, width) ||
        !Inside(std::min(y0, y1), std::max(y0, y1), margin, ink.height))
        return false;

    if (penWidth < 2) {
        // Bresenham from the first end: both ends inside leave every step inside.
        const int dx = x1 - x0, dy = y1 - y0;
        const int ax = 2 * std::abs(dx), ay = 2 * std::abs(dy);
        const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        const bool xMajor = ax > ay;
        const int a = xMajor ? ax : ay, b = xMajor ? ay : ax;
        const int length = a / 2;
        int x = x0, y = y0;
        int d = b - length;
        for (int k = 0;; ++k) {
            ++steps;
            ink.Put(x, y);
            if (k == length)
                break;
            if (d >= 0) {
                (xMajor ? y : x) += xMajor ? sy : sx;
                d -= a;
            }
            (xMajor ? x : y) += xMajor ? sx : sy;
            d += b;
        }
        return true;
    }

    if (penWidth > CAP_SHAPE_WIDTHS)
        return false;
    const int w = penWidth;
    const double q = SAMPLE_STEP;
    const Band band = BandOf(w, x0, y0, x1, y1);
    if (x0 != x1 || y0 != y1) {
        const double sEnd = w - q;
        const double tEnd = band.length - q;
        for (double s = 0; s < sEnd; s += q) {
            ++steps;
            const double rowX = band.startX + s * band.nx, rowY = band.startY + s * band.ny;
            for (double t = 0; t < tEnd; t += q) {
                ++steps;
                ink.Put(static_cast<int>(rowX + t * band.dx), static_cast<int>(rowY + t * band.dy));
            }
        }
    }
    InnerCap(ink, w, x0, y0, band.fx0, band.fy0, steps);
    if (x0 != x1 || y0 != y1)
        InnerCap(ink, w, x1, y1, band.fx1, band.fy1, steps);
    return true;
}

}  // namespace

size_t RasterImage::PixelCount() const
{
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

RgbColor RasterImage::GetPixel(size_t index) const
{
    assert(index < PixelCount());
    if (pixels)
        return pixels[index];
    if (!bits)
        return RgbColor::Black;
    const size_t w = static_cast<size_t>(width);
    const size_t column = index % w;
    const size_t row = index / w;
    const uint8_t byte = bits[row * static_cast<size_t>(bitStride) + column / 8];
    return (static_cast<uint8_t>(byte << (column % 8)) & 0x80) ? RgbColor::White : RgbColor::Black;
}

void RasterImage::GetRow(int y, RgbColor* out) const
{
    assert(y >= 0 && y < height);
    const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
    if (pixels) {
        std::memcpy(out, pixels.get() + static_cast<size_t>(y) * w, w * sizeof(RgbColor));
        return;
    }
    if (!bits) {
        std::fill(out, out + w, RgbColor::Black);
        return;
    }
    const uint8_t* row = bits.get() + static_cast<size_t>(y) * static_cast<size_t>(bitStride);
    for (size_t x = 0; x < w; ++x)
        out[x] = (static_cast<uint8_t>(row[x / 8] << (x % 8)) & 0x80) ? RgbColor::White : RgbColor::Black;
}

void RasterImage::CopyRect(const RasterImage& source, int x, int y, int copyWidth, int copyHeight)
{
    // Nothing is clipped: the caller hands a rectangle inside another image.
    assert(&source != this);
    assert(x >= 0 && y >= 0 && copyWidth >= 0 && copyHeight >= 0);
    assert(int64_t{x} + copyWidth <= source.width && int64_t{y} + copyHeight <= source.height);

    height = 0;
    width = 0;
    pixels.reset();
    bits.reset();
    markup.reset();

    const bool oneBit = !source.pixels && source.bits;
    const int stride = (copyWidth + 7) / 8;
    if (oneBit)
        bits = AllocatePixelRows(copyHeight, stride);
    else
        pixels = AllocatePixels<RgbColor>(copyWidth, copyHeight);
    if (oneBit ? !bits : !pixels) {
        pixels.reset();
        bits.reset();
        ShowError("Not enough memory!");
        throw OutputFailure();
    }
    if (oneBit)
        bitStride = stride;

    height = copyHeight;
    width = copyWidth;
    const size_t sourceWidth = static_cast<size_t>(source.width);
    for (int r = 0; r < copyHeight; ++r) {
        const size_t sourceRow = static_cast<size_t>(y + r) * sourceWidth + static_cast<size_t>(x);
        for (int c = 0; c < copyWidth; ++c) {
            const RgbColor color = source.GetPixel(sourceRow + static_cast<size_t>(c));
            if (oneBit) {
                if (color == RgbColor::White)
                    bits[static_cast<size_t>(r) * static_cast<size_t>(stride) + c / 8] |=
                        static_cast<uint8_t>(0x80 >> (c % 8));
            } else {
                pixels[static_cast<size_t>(r) * static_cast<size_t>(copyWidth) + c] = color;
            }
        }
    }
}

void RasterImage::FlipRows()
{
    if (width <= 0 || height <= 1)
        return;
    const size_t w = static_cast<size_t>(width);
    auto flip = [this](auto* base, size_t rowLength) {
        for (int n = 0; n < height / 2; ++n) {
            auto* top = base + static_cast<size_t>(n) * rowLength;
            auto* bottom = base + static_cast<size_t>(height - 1 - n) * rowLength;
            std::swap_ranges(top, top + rowLength, bottom);
        }
    };
    if (pixels)
        flip(pixels.get(), w);
    if (bits)
        flip(bits.get(), static_cast<size_t>((width + 7) / 8));
    // The layer is in pixel order; it turns with the rows it annotates.
    if (markup)
        flip(markup.get(), w);
}

void RasterImage::SetPenColor(RgbColor color)
{
    penColor = color;
    penKey = NearestPaletteIndex(color.red * BYTE_TO_UNIT, color.green * BYTE_TO_UNIT, color.blue * BYTE_TO_UNIT);
}

void RasterImage::SetPenColorUnit(double red, double green, double blue)
{
    penColor = {UnitToByte(red), UnitToByte(green), UnitToByte(blue)};
    penKey = NearestPaletteIndex(red, green, blue);
}

void RasterImage::WritePixel(size_t index)
{
    assert(!drawIntoMarkup || markup);
    if (drawIntoMarkup) {
        if (markup)
            markup[index] = penKey;
    } else if (pixels) {
        pixels[index] = penColor;
    }
}

void RasterImage::FillRect(int x0, int y0, int x1, int y1)
{
    assert(!drawIntoMarkup || markup);
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    if (x0 >= width || y0 >= height || x1 < 0 || y1 < 0)
        return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width - 1);
    y1 = std::min(y1, height - 1);
    const size_t w = static_cast<size_t>(width);
    for (int y = y0; y <= y1; ++y) {
        const size_t first = static_cast<size_t>(y) * w + static_cast<size_t>(x0);
        const size_t end = static_cast<size_t>(y) * w + static_cast<size_t>(x1) + 1;
        if (drawIntoMarkup) {
            if (markup)
                std::fill(markup.get() + first, markup.get() + end, penKey);
        } else if (pixels) {
            std::fill(pixels.get() + first, pixels.get() + end, penColor);
        }
    }
}

void RasterImage::PlotPixel(int x, int y, bool bottomUp)
{
    if (x < 0 || x >= width || y < 0 || y >= height)
        return;
    const int row = bottomUp ? height - 1 - y : y;
    WritePixel(static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x));
}

void RasterImage::PlotSample(double px, double py, bool bottomUp)
{
    PlotPixel(SaturateToInt(px), SaturateToInt(py), bottomUp);
}

uint64_t RasterImage::DrawLine(int x0, int y0, int x1, int y1, bool bottomUp)
{
    uint64_t steps = 0;
    if (width <= 0 || height <= 0)
        return steps;
    // Thick samples stay within half the width (plus rounding) of the line.
    const int64_t grow = penWidth >= 2 ? int64_t{penWidth} + 2 : 0;
    if (int64_t{std::max(x0, x1)} + grow < 0 || int64_t{std::min(x0, x1)} - grow >= width ||
        int64_t{std::max(y0, y1)} + grow < 0 || int64_t{std::min(y0, y1)} - grow >= height)
        return steps;
    const size_t w = static_cast<size_t>(width);
    if (drawIntoMarkup && markup) {
        if (DrawInnerLine(Ink<uint8_t>{markup.get(), penKey, w, height, bottomUp}, penWidth, x0, y0, x1, y1, steps))
            return steps;
    } else if (!drawIntoMarkup && pixels) {
        if (DrawInnerLine(Ink<RgbColor>{pixels.get(), penColor, w, height, bottomUp}, penWidth, x0, y0, x1, y1, steps))
            return steps;
    }
    if (penWidth >= 2)
        DrawThickLine(x0, y0, x1, y1, bottomUp, steps);
    else
        DrawThinLine(x0, y0, x1, y1, bottomUp, steps);
    return steps;
}

// Bresenham with doubled deltas. Only the visible stretch is walked: the
// state at any step follows in closed form, so a line of 2^32 steps costs no
// more than the pixels it leaves in the image.
void RasterImage::DrawThinLine(int x0, int y0, int x1, int y1, bool bottomUp, uint64_t& steps)
{
    const int64_t dx = int64_t{x1} - x0;
    const int64_t dy = int64_t{y1} - y0;
    const int64_t ax = 2 * (dx < 0 ? -dx : dx);
    const int64_t ay = 2 * (dy < 0 ? -dy : dy);
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);

    // Diagonals step as y-major.
    const bool xMajor = ax > ay;
    const int64_t majorStart = xMajor ? x0 : y0;
    const int64_t minorStart = xMajor ? y0 : x0;
    const int majorStep = xMajor ? sx : sy;
    const int minorStep = xMajor ? sy : sx;
    const int64_t a = xMajor ? ax : ay;  // doubled major delta
    const int64_t b = xMajor ? ay : ax;  // doubled minor delta
    const int64_t majorLimit = xMajor ? width : height;
    const int64_t minorLimit = xMajor ? height : width;
    auto plot = [&](int64_t major, int64_t minor) {
        ++steps;
        if (xMajor)
            PlotPixel(static_cast<int>(major), static_cast<int>(minor), bottomUp);
        else
            PlotPixel(static_cast<int>(minor), static_cast<int>(major), bottomUp);
    };

    const int64_t length = a / 2;
    if (length == 0) {
        plot(majorStart, minorStart);
        return;
    }

    // Steps whose major coordinate lies in the image.
    int64_t kLo = 0, kHi = length;
    if (majorStep > 0) {
        kLo = std::max(kLo, -majorStart);
        kHi = std::min(kHi, majorLimit - 1 - majorStart);
    } else {
        kLo = std::max(kLo, majorStart - (majorLimit - 1));
        kHi = std::min(kHi, majorStart);
    }
    if (kLo > kHi)
        return;

    // Minor steps taken before step k. The error term stays in [b - a, b),
    // which pins the count down: m(k) = floor((e0 + (k - 1) b) / a) + 1.
    const int64_t e0 = b - length;
    auto minorSteps = [&](int64_t k) -> int64_t {
        ++steps;
        return FloorDiv(static_cast<__int128>(e0) + static_cast<__int128>(k - 1) * b, a) + 1;
    };

    // Bounds on the minor step count that keep the minor coordinate inside.
    int64_t mLo, mHi;
    if (minorStep > 0) {
        mLo = -minorStart;
        mHi = minorLimit - 1 - minorStart;
    } else if (minorStep < 0) {
        mLo = minorStart - (minorLimit - 1);
        mHi = minorStart;
    } else {
        if (minorStart < 0 || minorStart >= minorLimit)
            return;
        mLo = 0;
        mHi = 0;
    }
    mLo = std::max<int64_t>(mLo, 0);
    if (mHi < mLo)
        return;

    // m(k) never decreases: search the first step reaching mLo and the last within mHi.
    if (minorSteps(kHi) < mLo)
        return;
    int64_t lo = kLo, hi = kHi;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (minorSteps(mid) >= mLo)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int64_t kStart = lo;
    if (minorSteps(kStart) > mHi)
        return;
    lo = kStart;
    hi = kHi;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo + 1) / 2;
        if (minorSteps(mid) <= mHi)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int64_t kEnd = lo;

    const int64_t m = minorSteps(kStart);
    int64_t major = majorStart + majorStep * kStart;
    int64_t minor = minorStart + minorStep * m;
    int64_t d = static_cast<int64_t>(static_cast<__int128>(e0) + static_cast<__int128>(kStart) * b -
                                     static_cast<__int128>(m) * a);
    for (int64_t k = kStart;; ++k) {
        plot(major, minor);
        if (k == kEnd)
            break;
        if (d >= 0) {
            minor += minorStep;
            d -= a;
        }
        major += majorStep;
        d += b;
    }
}

// A band of samples along the line plus two round caps. Each sequence only
// visits the samples that can land in the image.
void RasterImage::DrawThickLine(int x0, int y0, int x1, int y1, bool bottomUp, uint64_t& steps)
{
    const int w = penWidth;
    const double q = SAMPLE_STEP;
    const Band band = BandOf(w, x0, y0, x1, y1);
    const double dx = band.dx, dy = band.dy, nx = band.nx, ny = band.ny;
    const double startX = band.startX, startY = band.startY;
    // A sample plots its coordinates truncated toward zero, so (-1, width) x
    // (-1, height) reaches the image; the box leaves a little more.
    const double bx0 = -1.5, by0 = -1.5, bx1 = width + 0.5, by1 = height + 0.5;

    if (x0 != x1 || y0 != y1) {
        const double length = band.length;
        // s is the distance across the band: the box spans this range of it.
        double sLo = 1e300, sHi = -1e300;
        const double cornersX[4] = {bx0, bx1, bx0, bx1}, cornersY[4] = {by0, by0, by1, by1};
        for (int i = 0; i < 4; ++i) {
            const double along = (cornersX[i] - startX) * nx + (cornersY[i] - startY) * ny;
            sLo = std::min(sLo, along);
            sHi = std::max(sHi, along);
        }
        const double sEnd = w - q;
        const double tEnd = length - q;
        const int64_t sFirst = std::max<int64_t>(0, SaturateToInt64(std::floor(sLo / q)) - 1);
        double s = sFirst <= WALKED_STEPS ? 0.0 : static_cast<double>(sFirst) * q;
        for (; s < sEnd && s <= sHi + q; s += q) {
            ++steps;
            if (s < sLo - q)
                continue;
            const double rowX = startX + s * nx, rowY = startY + s * ny;
            double tLo = 0, tHi = tEnd;
            if (!ClipParameter(rowX, rowY, dx, dy, bx0, by0, bx1, by1, tLo, tHi))
                continue;
            const int64_t tFirst = std::max<int64_t>(0, SaturateToInt64(std::floor(tLo / q)) - 1);
            double t = tFirst <= WALKED_STEPS ? 0.0 : static_cast<double>(tFirst) * q;
            for (; t < tEnd && t <= tHi + q; t += q) {
                ++steps;
                if (t >= tLo - q)
                    PlotSample(rowX + t * dx, rowY + t * dy, bottomUp);
            }
        }
    }

    DrawCap(band.fx0, band.fy0, bottomUp, steps);
    if (x0 != x1 || y0 != y1)
        DrawCap(band.fx1, band.fy1, bottomUp, steps);
}

// Rays of samples from the centre outwards to the pen's radius, turned in
// quarter circles of (width - 1) steps.
void RasterImage::DrawCap(double cx, double cy, bool bottomUp, uint64_t& steps)
{
    const double q = SAMPLE_STEP;
    const CapGeometry cap = CapOf(penWidth);
    const int64_t k = cap.k;
    const double angleStep = cap.angleStep;
    const double radius = cap.radius;
    const double bx0 = -1.5, by0 = -1.5, bx1 = width + 0.5, by1 = height + 0.5;

    // Samples of one ray; far-reaching rays jump to the part inside the box.
    auto ray = [&](double vx, double vy) {
        ++steps;
        if (radius < 0)
            return;
        double rLo = 0, rHi = radius;
        if (!ClipParameter(cx, cy, vx, vy, bx0, by0, bx1, by1, rLo, rHi))
            return;
        const int64_t skipped = std::max<int64_t>(0, SaturateToInt64(std::floor((radius - rHi) / q)) - 1);
        double r = skipped <= WALKED_STEPS ? radius : radius - static_cast<double>(skipped) * q;
        for (; r >= 0 && r >= rLo - q; r -= q) {
            ++steps;
            if (r <= rHi + q)
                PlotSample(cx + r * vx, cy + r * vy, bottomUp);
        }
    };

    if (k <= ROTATED_CAP_STEPS) {
        TurnRays(angleStep, ray);
        return;
    }

    // A cap far wider than the image: when the image lies well inside the
    // disc, where neighbouring rays are less than a quarter pixel apart, every
    // pixel takes a sample.
    double farthest = 0;
    const double cornersX[4] = {bx0, bx1, bx0, bx1}, cornersY[4] = {by0, by0, by1, by1};
    for (int i = 0; i < 4; ++i)
        farthest = std::max(farthest, std::hypot(cornersX[i] - cx, cornersY[i] - cy));
    if (farthest <= radius - 1 && farthest * angleStep <= 0.25) {
        FillRect(0, 0, width - 1, height - 1);
        steps += PixelCount();
        return;
    }

    // Otherwise only the directions that can reach the box: ray j points at
    // angle pi/2 + j * angleStep.
    const int64_t lastRay = SaturateToInt64(std::floor(2 * std::numbers::pi / angleStep));
    auto rays = [&](int64_t first, int64_t last) {
        first = std::max<int64_t>(first, 0);
        last = std::min(last, lastRay);
        for (int64_t j = first; j <= last; ++j) {
            const double angle = static_cast<double>(j) * angleStep;
            ray(-std::sin(angle), std::cos(angle));
        }
    };
    const bool inside = cx >= bx0 && cx <= bx1 && cy >= by0 && cy <= by1;
    if (inside) {
        rays(0, lastRay);
        return;
    }
    // The box, seen from outside, spans less than half a turn around the
    // direction to its centre.
    const double towards = std::atan2((by0 + by1) / 2 - cy, (bx0 + bx1) / 2 - cx);
    double spanLo = 0, spanHi = 0;
    for (int i = 0; i < 4; ++i) {
        double off = std::atan2(cornersY[i] - cy, cornersX[i] - cx) - towards;
        while (off > std::numbers::pi)
            off -= 2 * std::numbers::pi;
        while (off < -std::numbers::pi)
            off += 2 * std::numbers::pi;
        spanLo = std::min(spanLo, off);
        spanHi = std::max(spanHi, off);
    }
    // Ray index of an angle, counted from pi/2 and brought into [0, 2 pi).
    double from = towards + spanLo - std::numbers::pi / 2;
    from = std::fmod(from, 2 * std::numbers::pi);
    if (from < 0)
        from += 2 * std::numbers::pi;
    const double extent = spanHi - spanLo;
    const int64_t first = SaturateToInt64(std::floor(from / angleStep)) - 1;
    const int64_t last = SaturateToInt64(std::ceil((from + extent) / angleStep)) + 1;
    rays(first, last);
    if (last > lastRay)
        rays(0, last - lastRay);
    if (first < 0)
        rays(lastRay + first, lastRay);
}
