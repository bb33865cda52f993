// The drawing surface behind the device contexts: fills, lines, XOR, clips,
// copies and bitmaps.
#include "platform/DeviceContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A memory context with a black bitmap of the size selected, freed with the object.
class MemoryCanvas {
public:
    MemoryCanvas(int width, int height) : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, width, height))
    {
        // Keeps the bitmap the new context started with, which the destructor selects back.
        old = SelectObject(dc, bitmap);
    }
    // A bitmap cannot be deleted while a context has it selected, so it is taken out of the
    // context first and deleted last.
    ~MemoryCanvas()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Reads the bitmap itself and not the context, so a clip or drawing mode set on the context
    // has no effect on what a test sees.
    const DrawingSurface& Surface() const { return bitmap->surface; }
    uint32_t At(int x, int y) const { return bitmap->surface.Get(x, y); }
    // Coordinates of the pixels that are not black, row by row.
    std::vector<std::pair<int, int>> Lit() const
    {
        // Row by row, left to right, is the order in which the expected lists are written, since
        // the vectors are compared element by element. Pixels painted black do not count as lit.
        std::vector<std::pair<int, int>> lit;
        for (int y = 0; y < Surface().Height(); ++y)
            for (int x = 0; x < Surface().Width(); ++x)
                if (At(x, y) != 0)
                    lit.emplace_back(x, y);
        return lit;
    }

    // Members are initialised in the order they are declared, and the bitmap's initialiser uses
    // the context, so dc has to stay ahead of bitmap.
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// The brush is handed straight to FillRect and never selected, so it can be deleted at once with
// nothing to restore.
void Fill(HDC dc, int l, int t, int r, int b, ColorRef color)
{
    HBRUSH brush = CreateSolidBrush(color);
    GdiRect rect{l, t, r, b};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Draws with a pen of the width and colour and deletes it.
template <class F>
void WithPen(HDC dc, int width, ColorRef color, F draw)
{
    // The old pen goes back before the deletion, because a selected object cannot be deleted. The
    // check on DeleteObject therefore also fails if the pen is still held by the context.
    HPEN pen = CreatePen(PS_SOLID, width, color);
    HGDIOBJ old = SelectObject(dc, pen);
    draw();
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(pen));
}

TEST(DrawingSurface, BitmapsOfNoSizeOrTooLargeAreRefused)
{
    // The last two cases break different limits: 32768 is one past the longest side, while 10000
    // by 10000 has sides that are allowed but 100000000 pixels, above the cap of 8192 * 8192 =
    // 67108864.
    const int sizes[][2] = {{0, 5}, {5, 0}, {-1, 5}, {5, -3}, {32768, 1}, {10000, 10000}};
    for (const auto& size : sizes)
        EXPECT_EQ(CreateCompatibleBitmap(nullptr, size[0], size[1]), nullptr) << size[0] << "x" << size[1];
    EXPECT_TRUE(DrawingSurface::SizeAllowed(8192, 8192));  // the pixel cap itself
    // One more column adds 8192 pixels, which is enough to pass the cap although both sides are
    // far below 32767.
    EXPECT_FALSE(DrawingSurface::SizeAllowed(8193, 8192));
    HBITMAP ok = CreateCompatibleBitmap(nullptr, 32767, 2);  // the longest side
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->surface.Width(), 32767);
    EXPECT_EQ(ok->surface.Get(32766, 1), 0u);
    EXPECT_TRUE(DeleteObject(ok));
}

TEST(DrawingSurface, FillRectLeavesOutRightAndBottom)
{
    // Stored pixels have red in the highest of three bytes, so 10, 20, 30 reads back as 0x0A141E,
    // with nothing kept of any marking that PALETTERGB adds to the colour.
    MemoryCanvas canvas(10, 10);
    Fill(canvas.dc, 2, 3, 5, 7, PALETTERGB(10, 20, 30));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;
            EXPECT_EQ(canvas.At(x, y), inside ? 0x0A141Eu : 0u) << x << "," << y;
        }
    // An inverted or empty rectangle fills nothing; a huge one fills the surface.
    MemoryCanvas other(4, 4);
    Fill(other.dc, 3, 3, 1, 1, RGB(255, 255, 255));
    Fill(other.dc, 2, 2, 2, 3, RGB(255, 255, 255));
    EXPECT_TRUE(other.Lit().empty());
    // The width of this rectangle is 4294967295, too much for 32 bits, so it has to be cut to the
    // surface before any subtraction. The minimum is written as a difference because 2147483648 is
    // not an int literal.
    Fill(other.dc, -2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647, RGB(1, 2, 3));
    EXPECT_EQ(other.Lit().size(), 16u);
}

TEST(DrawingSurface, OnePixelLinesLeaveOutTheirEnd)
{
    MemoryCanvas canvas(12, 12);
    WithPen(canvas.dc, 1, RGB(255, 0, 0), [&] {
        MoveToEx(canvas.dc, 1, 1, nullptr);
        LineTo(canvas.dc, 5, 1);
    });
    EXPECT_EQ(canvas.Lit(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));

    // A diagonal, a steep line and a polyline: each pixel once, the last end left out.
    MemoryCanvas diagonal(12, 12);
    // Width 0 gives a one-pixel line too. The line runs up and to the left, so the end left out is
    // 3,3, which would have come first in the list.
    WithPen(diagonal.dc, 0, RGB(255, 255, 255), [&] {
        MoveToEx(diagonal.dc, 6, 6, nullptr);
        LineTo(diagonal.dc, 3, 3);
    });
    EXPECT_EQ(diagonal.Lit(), (std::vector<std::pair<int, int>>{{4, 4}, {5, 5}, {6, 6}}));

    MemoryCanvas poly(12, 12);
    const GdiPoint points[] = {{1, 1}, {4, 1}, {4, 4}};
    // The first segment leaves out 4,1 and the second starts there, so the joint is still lit;
    // just the end of the last segment, 4,4, stays dark.
    WithPen(poly.dc, 1, RGB(0, 255, 0), [&] { Polyline(poly.dc, points, 3); });
    EXPECT_EQ(poly.Lit(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}));

    // A line to its own start draws nothing; SetPixelV draws the one pixel.
    MemoryCanvas dot(4, 4);
    MoveToEx(dot.dc, 2, 2, nullptr);
    LineTo(dot.dc, 2, 2);
    EXPECT_TRUE(dot.Lit().empty());
    SetPixelV(dot.dc, 2, 2, RGB(9, 8, 7));
    EXPECT_EQ(dot.At(2, 2), 0x090807u);
}

TEST(DrawingSurface, XorTwiceRestores)
{
    MemoryCanvas canvas(40, 30);
    Fill(canvas.dc, 0, 0, 40, 30, RGB(255, 255, 255));
    Fill(canvas.dc, 10, 5, 30, 25, RGB(12, 200, 77));
    // A copy of the raw bytes, since the surface is drawn on afterwards and a pointer into it
    // would show the changed picture.
    std::vector<uint8_t> before(canvas.Surface().Bytes(), canvas.Surface().Bytes() + canvas.Surface().ByteCount());
    // SetROP2 returns the mode that was set before, which shows here that a new context starts
    // with R2_COPYPEN.
    EXPECT_EQ(SetROP2(canvas.dc, R2_XORPEN), R2_COPYPEN);
    for (int pass = 0; pass < 2; ++pass) {
        WithPen(canvas.dc, 1, RGB(127, 127, 127), [&] {
            MoveToEx(canvas.dc, 0, 0, nullptr);
            LineTo(canvas.dc, 39, 29);
        });
        const GdiPoint points[] = {{2, 28}, {20, 2}, {38, 28}, {2, 28}};
        // The wide bands overlap at the corners, yet the picture still comes back: a pixel touched
        // n times in one pass is touched 2n times over both, and an even number of XORs with one
        // colour cancels out.
        WithPen(canvas.dc, 7, RGB(192, 192, 192), [&] { Polyline(canvas.dc, points, 4); });
        // Checked after the first pass only, to show that something was drawn; otherwise a pen
        // that did nothing would pass the comparison below. 0xFF XOR 0x7F is 0x80 in each channel.
        if (pass == 0) {
            EXPECT_EQ(canvas.At(1, 1), 0x808080u);  // white XOR grey 127
        }
    }
    std::vector<uint8_t> after(canvas.Surface().Bytes(), canvas.Surface().Bytes() + canvas.Surface().ByteCount());
    EXPECT_EQ(after, before);
    EXPECT_EQ(SetROP2(canvas.dc, R2_COPYPEN), R2_XORPEN);
    EXPECT_EQ(SetROP2(canvas.dc, 99), 0);  // an unknown mode changes nothing
}

TEST(DrawingSurface, WidePensDrawRoundEndedBands)
{
    MemoryCanvas canvas(30, 30);
    WithPen(canvas.dc, 5, RGB(255, 255, 255), [&] {
        MoveToEx(canvas.dc, 10, 15, nullptr);
        LineTo(canvas.dc, 20, 15);
    });
    // Radius 2.5 around the segment: both ends included and rounded.
    EXPECT_NE(canvas.At(10, 15), 0u);
    // A pixel is lit when its distance from the segment is within 2.5. Rows 13 and 17 are 2 away
    // and lit, row 12 is 3 away and dark. Beyond the end at 10,15 the point 8,15 is 2 away, while
    // 8,13 is about 2.83 away and stays dark, though a square cap would cover it.
    EXPECT_NE(canvas.At(20, 15), 0u);
    EXPECT_NE(canvas.At(15, 13), 0u);
    EXPECT_NE(canvas.At(15, 17), 0u);
    EXPECT_EQ(canvas.At(15, 12), 0u);
    EXPECT_NE(canvas.At(8, 15), 0u);
    EXPECT_EQ(canvas.At(7, 15), 0u);
    EXPECT_EQ(canvas.At(8, 13), 0u);  // the cap is round, not square
    // A two-point polyline from a point to itself is a dot.
    MemoryCanvas dot(10, 10);
    // Radius 1 takes in the four neighbours at distance exactly 1 and leaves out the diagonal ones
    // at about 1.41. A one-pixel LineTo to its own start draws nothing, so the two cases must be
    // kept apart.
    const GdiPoint same[] = {{5, 5}, {5, 5}};
    WithPen(dot.dc, 2, RGB(255, 0, 0), [&] { Polyline(dot.dc, same, 2); });
    EXPECT_EQ(dot.Lit().size(), 5u);  // the centre and its four neighbours
}

TEST(DrawingSurface, FarCoordinatesClipWithoutCost)
{
    MemoryCanvas canvas(50, 50);
    WithPen(canvas.dc, 1, RGB(255, 255, 255), [&] {
        // Both ends lie outside, so the end that is left out is not visible and all 50 pixels of
        // the row must be lit.
        MoveToEx(canvas.dc, -16000, 25, nullptr);
        LineTo(canvas.dc, 16000, 25);
        MoveToEx(canvas.dc, 10, -16000, nullptr);
        LineTo(canvas.dc, 10, 16000);
        // The differences here are 4294967295, which needs more than 32 bits, and stepping from
        // the start would take billions of steps. With equal differences the line follows x = y,
        // so it has to pass through 30,30.
        MoveToEx(canvas.dc, -2147483647 - 1, -2147483647 - 1, nullptr);
        LineTo(canvas.dc, 2147483647, 2147483647);
    });
    for (int x = 0; x < 50; ++x)
        EXPECT_NE(canvas.At(x, 25), 0u) << x;
    for (int y = 0; y < 50; ++y)
        EXPECT_NE(canvas.At(10, y), 0u) << y;
    EXPECT_NE(canvas.At(30, 30), 0u);  // the diagonal through the surface
    MemoryCanvas wide(20, 20);
    WithPen(wide.dc, 9, RGB(255, 255, 255), [&] {
        MoveToEx(wide.dc, -16000, -16000, nullptr);
        LineTo(wide.dc, 16000, 16000);
    });
    EXPECT_NE(wide.At(10, 10), 0u);
    // 19,0 is about 13.4 from the diagonal, well beyond the pen's radius of 4.5, so clipping a far
    // line must not widen or shift its band.
    EXPECT_EQ(wide.At(19, 0), 0u);
}

TEST(DrawingSurface, ClipRectanglesLimitEveryDrawing)
{
    MemoryCanvas canvas(20, 20);
    HRGN region = CreateRectRgn(5, 5, 15, 15);
    EXPECT_EQ(SelectClipRgn(canvas.dc, region), SIMPLEREGION);
    EXPECT_TRUE(DeleteObject(region));  // the context keeps its own copy
    // The new rectangle narrows the clip already set and does not replace it: columns 5 to 15 cut
    // with 0 to 10 leave 5 to 10, and rows stay 5 to 15, with right and bottom left out.
    EXPECT_EQ(IntersectClipRect(canvas.dc, 0, 0, 10, 20), SIMPLEREGION);
    Fill(canvas.dc, 0, 0, 20, 20, RGB(255, 255, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(canvas.At(x, y) != 0, x >= 5 && x < 10 && y >= 5 && y < 15) << x << "," << y;
    // 12,7 lies in the region first selected but not in the intersection, so it tells the two
    // apart.
    SetPixelV(canvas.dc, 12, 7, RGB(1, 1, 1));  // outside the clip
    EXPECT_EQ(canvas.At(12, 7), 0u);
    // A null region drops the whole clip, the intersection included, and the same pixel can be
    // drawn.
    SelectClipRgn(canvas.dc, nullptr);
    SetPixelV(canvas.dc, 12, 7, RGB(1, 1, 1));
    EXPECT_EQ(canvas.At(12, 7), 0x010101u);
    // No clip is set at this point, yet the result is empty, because the surface's own 20 by 20
    // bounds take part in the intersection.
    EXPECT_EQ(IntersectClipRect(canvas.dc, 30, 30, 40, 40), NULLREGION);
}

TEST(DrawingSurface, BitBltCopiesWhatLiesInsideBoth)
{
    MemoryCanvas source(10, 10);
    Fill(source.dc, 0, 0, 10, 10, RGB(200, 100, 50));
    MemoryCanvas target(6, 6);
    // From 7,7 the source has 3 columns and rows left and the target has 4 from 2,2, so the
    // smaller count, 3, is copied. The call still succeeds although 100 by 100 was asked for.
    EXPECT_TRUE(BitBlt(target.dc, 2, 2, 100, 100, source.dc, 7, 7, SRCCOPY));
    // Source columns 7 to 9 land on 2 to 4; beyond the source nothing changes.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(target.At(x, y) != 0, x >= 2 && x <= 4 && y >= 2 && y <= 4) << x << "," << y;
    EXPECT_FALSE(BitBlt(target.dc, 0, 0, 1, 1, source.dc, 0, 0, 0x00660046));
    // Within one surface the copy reads the picture as it was.
    MemoryCanvas same(8, 1);
    SetPixelV(same.dc, 0, 0, RGB(1, 0, 0));
    SetPixelV(same.dc, 1, 0, RGB(2, 0, 0));
    // Source and target overlap, one pixel apart. Copying left to right in place would overwrite
    // pixel 1 before it is read and carry the value 1 along the row; pixel 2 must receive the old
    // value 2.
    BitBlt(same.dc, 1, 0, 4, 1, same.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(same.At(1, 0), 0x010000u);
    EXPECT_EQ(same.At(2, 0), 0x020000u);
}

TEST(DrawingSurface, ObjectsAndContexts)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1);  // the default 1 x 1 bitmap
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 30, 20);
    // The bitmap returned is the context's default one, a stock object, which the next lines try
    // to delete.
    HGDIOBJ stockBitmap = SelectObject(dc, bitmap);
    ASSERT_NE(stockBitmap, nullptr);
    EXPECT_FALSE(DeleteObject(stockBitmap));  // stock objects stay
    EXPECT_FALSE(DeleteObject(bitmap));       // still selected
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 30);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 20);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    HPALETTE old = SelectPalette(dc, GetDisplayPalette(), false);
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(RealizePalette(dc), 0u);
    TextMetrics metrics;
    // ASSERT, because metrics has no values of its own to compare if the call fails.
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    EXPECT_EQ(metrics.tmHeight, 16);
    // The bitmap is still selected here; deleting the context is what releases it for the deletion
    // that follows.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(bitmap));  // free once the context is gone

    // This switch outlasts the call, so it is turned off again right after the check; left on,
    // later tests would get no context for their canvases.
    SetCompatibleDCFailure(true);
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    SetCompatibleDCFailure(false);
    EXPECT_EQ(SelectObject(nullptr, nullptr), nullptr);
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
}

TEST(DrawingSurface, RecordingContextLogsCallsAndTexts)
{
    HDC dc = CreateRecordingDC(100, 50);
    // Different values for the two axes, so that an exchange of horizontal and vertical resolution
    // would be noticed.
    SetDeviceResolution(dc, 300, 600);
    SetDeviceTextHeight(dc, 20);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 100);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    GdiRect rect{1, 2, 90, 22};
    // The length -1 means the text ends at its terminating zero. Its run of three spaces has to
    // reach the log unchanged.
    EXPECT_EQ(DrawTextA(dc, "a   b", -1, &rect, DT_SINGLELINE | DT_VCENTER), 20);
    Fill(dc, 0, 0, 2, 2, RGB(127, 127, 127));
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 3, 0);
    // ASSERT guards the indexing of texts[0] below.
    ASSERT_EQ(dc->texts.size(), 1u);
    EXPECT_EQ(dc->texts[0].text, "a   b");
    EXPECT_EQ(dc->texts[0].rect.bottom, 22);
    EXPECT_EQ(dc->texts[0].format, DT_SINGLELINE | DT_VCENTER);
    // The whole log is compared, so it also shows what is not recorded: the resolution and text
    // height settings, the capability queries, and making or deleting the brush. The 36 is
    // DT_SINGLELINE, 32, plus DT_VCENTER, 4.
    EXPECT_EQ(dc->calls, (std::vector<std::string>{"DrawTextA(a   b, 1, 2, 90, 22, 36)",
                                                   "FillRect(0, 0, 2, 2, #7F7F7F)", "MoveToEx(0, 0)",
                                                   "LineTo(3, 0)"}));
    EXPECT_EQ(dc->Surface()->Get(1, 1), 0x7F7F7Fu);  // it draws as well
    EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace

namespace {

// Draws the polygon with a brush of the colour, by the raster operation.
void FillPolygon(HDC dc, const std::vector<GdiPoint>& points, ColorRef color, int rop2)
{
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ old = SelectObject(dc, brush);
    // The mode is set just for this one polygon and put back to R2_COPYPEN, whatever it was
    // before, so a caller that wants another mode must pass it each time.
    SetROP2(dc, rop2);
    Polygon(dc, points.data(), static_cast<int>(points.size()));
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, old);
    DeleteObject(brush);
}

}  // namespace

TEST(DeviceContextPolygon, FillsInteriorAndEdgesOnce)
{
    // A rectangle as a polygon covers its corners inclusive, like a filled
    // rectangle one wider; a triangle's apex and base are lit, the outside not.
    MemoryCanvas canvas(20, 20);
    // Right and bottom edges are included, unlike FillRect: columns 2 to 8 and rows 3 to 6 give 28
    // pixels.
    FillPolygon(canvas.dc, {{2, 3}, {8, 3}, {8, 6}, {2, 6}}, RGB(255, 255, 255), R2_COPYPEN);
    std::vector<std::pair<int, int>> expected;
    for (int y = 3; y <= 6; ++y)
        for (int x = 2; x <= 8; ++x)
            expected.emplace_back(x, y);
    EXPECT_EQ(canvas.Lit(), expected);

    // Even-odd: the notch of a U and the hole of a self-crossing star stay empty.
    MemoryCanvas u(30, 30);
    // Row 10 crosses the outline at 2, 10, 18 and 26, so 2 to 10 and 18 to 26 are filled and 14 is
    // not. Row 22 lies below the notch and crosses just at 2 and 26, which fills 14.
    FillPolygon(u.dc, {{2, 2}, {10, 2}, {10, 20}, {18, 20}, {18, 2}, {26, 2}, {26, 26}, {2, 26}},
                RGB(255, 255, 255), R2_COPYPEN);
    EXPECT_NE(u.At(5, 10), 0u);
    EXPECT_NE(u.At(10, 10), 0u) << "the notch's own edge";
    EXPECT_EQ(u.At(14, 10), 0u) << "inside the notch";
    EXPECT_NE(u.At(14, 22), 0u);
    MemoryCanvas star(40, 40);
    // Row 20 crosses the edges near 9.9, 14.2, 25.8 and 30.1. Column 20 has two crossings on its
    // left, an even number, so it stays empty. Row 8 crosses near 18.1 and 21.9, which puts 20,8
    // inside the upper point.
    FillPolygon(star.dc, {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}}, RGB(255, 255, 255), R2_COPYPEN);
    EXPECT_EQ(star.At(20, 20), 0u) << "the pentagon in the middle is covered twice";
    EXPECT_NE(star.At(20, 8), 0u);

    MemoryCanvas triangle(40, 40);
    // The sides move one column per row, so row 6 covers 19 to 21 and 14,6 is outside, while 20,13
    // is one row below the base.
    FillPolygon(triangle.dc, {{20, 5}, {13, 12}, {27, 12}}, RGB(255, 255, 255), R2_COPYPEN);
    EXPECT_NE(triangle.At(20, 5), 0u);
    EXPECT_NE(triangle.At(13, 12), 0u);
    EXPECT_NE(triangle.At(27, 12), 0u);
    EXPECT_NE(triangle.At(20, 10), 0u);
    EXPECT_EQ(triangle.At(14, 6), 0u);
    EXPECT_EQ(triangle.At(20, 13), 0u);
}

TEST(DeviceContextPolygon, XorTwiceErasesAndHonoursTheClip)
{
    MemoryCanvas canvas(30, 30);
    Fill(canvas.dc, 0, 0, 30, 30, RGB(10, 200, 30));
    const std::vector<GdiPoint> arrow{{15, 0}, {10, 7}, {20, 7}};
    const std::vector<GdiPoint> star{{2, 2}, {28, 20}, {2, 28}, {25, 5}, {15, 29}};  // self-crossing
    constexpr uint32_t GROUND = 0x0AC81E;  // Get gives 0xRRGGBB
    // XOR shows what a plain fill hides: a pixel painted twice returns to the ground colour, so
    // corners shared by two edges must be painted exactly once.
    FillPolygon(canvas.dc, arrow, RGB(255, 255, 255), R2_XORPEN);
    EXPECT_EQ(canvas.At(15, 5), GROUND ^ 0xFFFFFFu) << "XOR inverts the fill";
    EXPECT_EQ(canvas.At(15, 0), GROUND ^ 0xFFFFFFu) << "the apex, where two edges meet, once";
    EXPECT_EQ(canvas.At(10, 7), GROUND ^ 0xFFFFFFu) << "a corner on the base, once";
    FillPolygon(canvas.dc, star, RGB(255, 255, 255), R2_XORPEN);
    // The second star cancels the first while the arrow is still in place, and the last call then
    // removes the arrow. XOR does not depend on order, so the interleaving must leave no trace.
    FillPolygon(canvas.dc, star, RGB(255, 255, 255), R2_XORPEN);
    FillPolygon(canvas.dc, arrow, RGB(255, 255, 255), R2_XORPEN);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(canvas.At(x, y), GROUND) << x << "," << y;

    HRGN clip = CreateRectRgn(0, 0, 15, 30);
    SelectClipRgn(canvas.dc, clip);
    DeleteObject(clip);
    // At row 10 this triangle reaches almost 1000000000 to either side, so both points checked
    // below lie inside it and only the clip, which ends before column 15, separates them. Products
    // of such coordinates come to about 10 to the power 18, far beyond 32 bits.
    FillPolygon(canvas.dc, {{-1000000000, -5}, {1000000000, -5}, {0, 1000000000}}, RGB(0, 0, 255), R2_COPYPEN);
    EXPECT_EQ(canvas.At(14, 10), 0x0000FFu);
    EXPECT_EQ(canvas.At(16, 10), GROUND) << "outside the clip";
}
