/*
 * Fits part of one image into a device area and paints its visible cells as filled rectangles.
 * Draw copies the canvas area into screenRect, FitAspect shrinks that and sets scaleX and scaleY,
 * and the paint area is then mapped back to image cells to find what to fill. The point mappings
 * read the same rectangle, scales and ix0 to iy1, so FitAspect must have run before them. Export
 * uses none of this geometry.
 */
#include "raster/ImageView.h"

#include "raster/RasterExportTable.h"
#include "raster/RasterReader.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/ModalDialog.h"
#include "shell/Numeric.h"
#include "shell/Reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Device coordinates of mapped points stay within what drawing code takes.
constexpr int64_t SCREEN_LIMIT = 16000;

int NormalRotation(int rotation)
{
    return rotation == 90 || rotation == 180 || rotation == 270 ? rotation : 0;
}

// Offsets from a double are held far inside int64_t, so that adding an int
// coordinate cannot overflow whatever the rectangle or the scale.
constexpr int64_t OFFSET_LIMIT = int64_t{1} << 40;

int64_t Offset(double value)
{
    return std::clamp<int64_t>(SaturateToInt64(value), -OFFSET_LIMIT, OFFSET_LIMIT);
}

// Half away from zero.
int64_t RoundHalfAway(double value)
{
    return Offset(value < 0 ? value - 0.5 : value + 0.5);
}

int ClampToScreen(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, -SCREEN_LIMIT, SCREEN_LIMIT));
}

bool Overlap(const Box2i& a, const Box2i& b)
{
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Edge k of a run of cells along one screen axis: the first edge plus k
// times the (signed) scale, truncated.
std::vector<int> EdgeTable(int64_t cells, double first, double step, bool raiseNegative)
{
    // Cell k lies between edges k and k + 1, so n cells need n + 1 edges; neighbours share one,
    // which leaves no gap.
    std::vector<int> edges(static_cast<size_t>(cells) + 1);
    for (int64_t k = 0; k <= cells; ++k) {
        // Each edge is computed from the first one, not from its neighbour, so rounding errors do
        // not add up. From 10 with step 2.5 the edges are 10, 12, 15 and 17: cells 2, 3 and 2
        // pixels wide.
        int edge = SaturateToInt(first + static_cast<double>(k) * step);
        // Cells wholly below 0 collapse to equal edges here, and Draw skips those. It asks for
        // this on rows only.
        if (raiseNegative && edge < 0)
            edge = 0;
        edges[static_cast<size_t>(k)] = edge;
    }
    return edges;
}

// Selects a new solid brush of the colour and hands back the one it replaced
// (null, with the new brush deleted, when it could not be selected).
HGDIOBJ SelectNewBrush(HDC dc, ColorRef color)
{
    HBRUSH brush = CreateSolidBrush(color);
    if (!brush)
        return nullptr;
    HGDIOBJ previous = SelectObject(dc, brush);
    if (!previous)
        DeleteObject(brush);
    return previous;
}

RgbColor BrushColor(RgbColor color, ColorMode mode)
{
    if (mode != COLOR_MODE_MONOCHROME && mode != COLOR_MODE_GREY)
        return color;
    const int level = ViewLuminance(color.red, color.green, color.blue);
    // The split comes after truncation: grey 128 has level 127 and turns black, while pure green,
    // at 149, turns white.
    if (mode == COLOR_MODE_MONOCHROME)
        return level >= 128 ? RgbColor::White : RgbColor::Black;
    const uint8_t grey = static_cast<uint8_t>(std::clamp(level, 0, 255));
    return {grey, grey, grey};
}

}  // namespace

int ViewLuminance(int red, int green, int blue)
{
    return SaturateToInt(0.299 * red + 0.587 * green + 0.114 * blue);
}

bool IsImageExportCommand(ExportCommand command)
{
    return FindRasterWriter(command) != nullptr;
}

void ShowNoImageToExport()
{
    if (!ErrorWasShown())
        ShowError("No image to export.");
}

int ImageCanvas::Event(const ZafEventStruct& event)
{
    return ZafLogicalCode(event);
}

ImageView::ImageView(bool withCanvas) : SelectionView(false)
{
    if (withCanvas)
        AttachCanvas(std::make_unique<ImageCanvas>());
}

void ImageView::MouseDown(const ZafEventStruct&)
{
    EmptyHandler(0);
}

void ImageView::MouseMove(const ZafEventStruct&)
{
    EmptyHandler(0);
}

void ImageView::MouseUp(const ZafEventStruct&)
{
    EmptyHandler(0);
}

void ImageView::SetCursor(const ZafEventStruct&)
{
    EmptyHandler(0);
}

void ImageView::UpdateScrollBars() {}

void ImageView::DrawOverlay(const ZafRegion&)
{
    EmptyHandler(0);
}

IntPoint ImageView::ImageToScreen(int x, int y) const
{
    // u and v are distances along screen x and y in image units. At 90 degrees image x runs up the
    // screen: with ix0 = iy0 = 0, ix1 = 10, both scales 2 and the screen rectangle at the origin,
    // image point (3, 4) gives u = 4 and v = 7, so device point (8, 14).
    double u = x - ix0;
    double v = y - iy0;
    switch (NormalRotation(rotation)) {
    case 90:
        u = y - iy0;
        v = ix1 - x;
        break;
    case 180:
        u = ix1 - x;
        v = iy1 - y;
        break;
    case 270:
        u = iy1 - y;
        v = x - ix0;
        break;
    default:
        break;
    }
    IntPoint p;
    p.x = ClampToScreen(Offset(u * scaleX) + screenRect.xmin);
    p.y = ClampToScreen(Offset(v * scaleY) + screenRect.ymin);
    return p;
}

IntPoint ImageView::ScreenToImage(int x, int y) const
{
    // Undoes ImageToScreen's scaling; the switch then undoes its rotation, and adding 0.5 before
    // truncation rounds to the nearest whole coordinate. In the same 90 degree example (8, 14)
    // gives d = 4 and e = 7, then x = trunc(3.5) = 3 and y = trunc(4.5) = 4.
    const double d = (static_cast<double>(x) - screenRect.xmin) / scaleX;
    const double e = (static_cast<double>(y) - screenRect.ymin) / scaleY;
    IntPoint p;
    switch (NormalRotation(rotation)) {
    case 90:
        p.x = SaturateToInt(ix1 - e + 0.5);
        p.y = SaturateToInt(d + iy0 + 0.5);
        break;
    case 180:
        p.x = SaturateToInt(ix1 - d + 0.5);
        p.y = SaturateToInt(iy1 - e + 0.5);
        break;
    case 270:
        p.x = SaturateToInt(e + ix0 + 0.5);
        p.y = SaturateToInt(iy1 - d + 0.5);
        break;
    default:
        p.x = SaturateToInt(d + ix0 + 0.5);
        p.y = SaturateToInt(e + iy0 + 0.5);
        break;
    }
    return p;
}

void ImageView::ImageToScreenRect(Box2i& out, const Box2i& in) const
{
    out.SetFromPoints(ImageToScreen(in.xmin, in.ymin), ImageToScreen(in.xmax, in.ymax));
}

void ImageView::ScreenToImageRect(Box2i& out, const Box2i& in) const
{
    out.SetFromPoints(ScreenToImage(in.xmin, in.ymin), ScreenToImage(in.xmax, in.ymax));
}

void ImageView::SnapPoint(IntPoint& point)
{
    const IntPoint cell = ScreenToImage(point.x, point.y);
    const IntPoint corner = ImageToScreen(cell.x, cell.y);
    point.x = corner.x - 1;
    point.y = corner.y - 1;
}

void ImageView::FitAspect()
{
    double width = static_cast<double>(int64_t{screenRect.xmax} - screenRect.xmin + 1);
    double height = static_cast<double>(int64_t{screenRect.ymax} - screenRect.ymin + 1);
    const bool upright = NormalRotation(rotation) == 0 || NormalRotation(rotation) == 180;
    // a and b are the image extents along screen x and y, swapped by a quarter turn. Both must be
    // nonzero, which Draw checks before the call.
    const double a = upright ? ix1 - ix0 : iy1 - iy0;
    const double b = upright ? iy1 - iy0 : ix1 - ix0;
    const double m = width / height;
    const double r = std::fabs(a / b);
    const double t = m > 0 ? 1.0 : m < 0 ? -1.0 : 0.0;
    // The area is wider than the image, so its width shrinks. A 200 by 100 area for 10 by 10 cells
    // has m = 2 and r = 1: u = 50, x runs from 50 to 149, and both scales are 10.
    if (std::fabs(m) > r) {
        const int64_t u = RoundHalfAway((width - height * r * t) / 2);
        screenRect.xmin = ClampToInt(screenRect.xmin + u);
        screenRect.xmax = ClampToInt(screenRect.xmax - u);
        // Measured again because u was rounded. In the same example a width of 201 gives u = 51
        // and leaves 99 pixels, so scaleX is 9.9 while scaleY is 10.
        width = static_cast<double>(int64_t{screenRect.xmax} - screenRect.xmin + 1);
    } else {
        const int64_t u = RoundHalfAway((height - (width / r) * t) / 2);
        screenRect.ymin = ClampToInt(screenRect.ymin + u);
        screenRect.ymax = ClampToInt(screenRect.ymax - u);
        height = static_cast<double>(int64_t{screenRect.ymax} - screenRect.ymin + 1);
    }
    scaleX = width / a;
    scaleY = height / b;
}

bool ImageView::Draw(const ZafRegion& canvasArea, const ZafRegion& paint)
{
    // False means there is nothing to show; the later exits return true even when no cell was
    // painted.
    if (!dirty || !reader || reader->imageCount < 1 || currentImage < 0 || currentImage >= reader->imageCount)
        return false;
    const RasterImage& image = reader->images[currentImage];
    if (image.width < 1 || image.height < 1)
        return false;

    // FitAspect shrinks screenRect in place, so it must start from the full canvas area on each
    // call.
    screenRect.xmin = canvasArea.left;
    screenRect.xmax = canvasArea.right;
    screenRect.ymin = canvasArea.top;
    screenRect.ymax = canvasArea.bottom;
    paintRect = paint;
    if (paintRect.left > paintRect.right)
        std::swap(paintRect.left, paintRect.right);
    if (paintRect.top > paintRect.bottom)
        std::swap(paintRect.top, paintRect.bottom);
    // An empty area or an image rectangle of no extent has no cell to show
    // (and would divide by zero below).
    if (canvasArea.right < canvasArea.left || canvasArea.bottom < canvasArea.top || !(ix1 - ix0 > 0) ||
        !(iy1 - iy0 > 0))
        return true;
    FitAspect();
    // Rounding in FitAspect can leave no pixels: one column by 1000 rows in a 200 by 100 area
    // gives u = 100, width 0 and scaleX 0. Testing for "not above 0" also catches NaN.
    if (!(scaleX > 0) || !(scaleY > 0) || !std::isfinite(scaleX) || !std::isfinite(scaleY))
        return true;

    Box2i paintBox;
    paintBox.xmin = paintRect.left;
    paintBox.xmax = paintRect.right;
    paintBox.ymin = paintRect.top;
    paintBox.ymax = paintRect.bottom;
    ScreenToImageRect(paintImageRect, paintBox);
    ScreenToImageRect(screenImageRect, screenRect);
    if (!Overlap(paintImageRect, screenImageRect))
        return true;

    // ScreenToImage rounds, so a point 3.6 cells in maps to 4 though it lies in cell 3; starting
    // one cell earlier keeps that cell.
    const int64_t firstColumn =
        std::max<int64_t>(int64_t{std::max(paintImageRect.xmin, screenImageRect.xmin)} - 1, 0);
    // The far edge of the mapped part can come out as one past the last cell, hence the cap at
    // width - 1.
    const int64_t lastColumn = std::min<int64_t>(std::min(paintImageRect.xmax, screenImageRect.xmax), image.width - 1);
    const int64_t firstRow = std::max<int64_t>(int64_t{std::max(paintImageRect.ymin, screenImageRect.ymin)} - 1, 0);
    const int64_t lastRow = std::min<int64_t>(std::min(paintImageRect.ymax, screenImageRect.ymax), image.height - 1);
    if (firstColumn > lastColumn || firstRow > lastRow)
        return true;
    // The rectangles and scales are already up to date here, so the point mappings work without
    // printing.
    if (!printing)
        return true;
    HDC dc = canvas ? canvas->deviceContext : nullptr;
    if (!dc)
        return true;

    const int64_t columns = lastColumn - firstColumn + 1;
    const int64_t rows = lastRow - firstRow + 1;
    const double c0 = static_cast<double>(firstColumn);
    const double r0 = static_cast<double>(firstRow);
    const double sx0 = screenRect.xmin;
    const double sy0 = screenRect.ymin;
    // Image columns and rows each run along the screen axis the rotation
    // gives them, forwards or backwards.
    std::vector<int> columnEdges;
    std::vector<int> rowEdges;
    const int turn = NormalRotation(rotation);
    switch (turn) {
    case 90:
        // Each table follows ImageToScreen's formula for its rotation, with the direction in the
        // step's sign. In the 90 degree example column 3 starts at (10 - 3) * 2 = 14 and ends at
        // 12.
        columnEdges = EdgeTable(columns, (ix1 - c0) * scaleY + sy0, -scaleY, false);
        rowEdges = EdgeTable(rows, (r0 - iy0) * scaleX + sx0, scaleX, true);
        break;
    case 180:
        columnEdges = EdgeTable(columns, (ix1 - c0) * scaleX + sx0, -scaleX, false);
        rowEdges = EdgeTable(rows, (iy1 - r0) * scaleY + sy0, -scaleY, true);
        break;
    case 270:
        columnEdges = EdgeTable(columns, (c0 - ix0) * scaleY + sy0, scaleY, false);
        rowEdges = EdgeTable(rows, (iy1 - r0) * scaleX + sx0, -scaleX, true);
        break;
    default:
        columnEdges = EdgeTable(columns, (c0 - ix0) * scaleX + sx0, scaleX, false);
        rowEdges = EdgeTable(rows, (r0 - iy0) * scaleY + sy0, scaleY, true);
        break;
    }
    const bool columnsAlongX = turn == 0 || turn == 180;

    if (document)
        ShowWriteStatus(static_cast<const char*>(nullptr), 1);
    const ColorMode mode = globalSettings.colorMode;
    const bool showMarkup = image.markup && !markupHidden;
    // Keeps the context's own brush to put back after the loop, since the brushes selected in
    // between are deleted.
    HGDIOBJ original = SelectNewBrush(dc, PALETTERGB(0, 0, 0));
    for (int64_t j = 0; j < rows; ++j) {
        const int rowA = rowEdges[static_cast<size_t>(j)];
        const int rowB = rowEdges[static_cast<size_t>(j + 1)];
        // Below one pixel per cell some cells have no extent: with step 0.5 from 0 the edges are
        // 0, 0, 1, 1, 2, so only cells 1 and 3 are filled. The same test drops columns.
        if (rowA != rowB) {
            const size_t rowStart = static_cast<size_t>(firstRow + j) * static_cast<size_t>(image.width);
            for (int64_t i = 0; i < columns; ++i) {
                const int columnA = columnEdges[static_cast<size_t>(i)];
                const int columnB = columnEdges[static_cast<size_t>(i + 1)];
                if (columnA == columnB)
                    continue;
                const size_t index = rowStart + static_cast<size_t>(firstColumn + i);
                RgbColor color;
                // 0xFF marks a cell without markup, which shows its own pixel.
                if (showMarkup && image.markup[index] != 0xFF)
                    color.SetFromPalette(image.markup[index]);
                else
                    color = image.GetPixel(index);
                // Markup colours pass through here as well, so they too turn grey or black and
                // white.
                color = BrushColor(color, mode);
                // The old brush may be deleted only once the new one has taken its place in the
                // context.
                if (HGDIOBJ previous = SelectNewBrush(dc, RGB(color.red, color.green, color.blue)))
                    DeleteObject(previous);
                // Left and top edges inside, right and bottom outside, whichever
                // way the edges run.
                const int xA = columnsAlongX ? columnA : rowA;
                const int xB = columnsAlongX ? columnB : rowB;
                const int yA = columnsAlongX ? rowA : columnA;
                const int yB = columnsAlongX ? rowB : columnB;
                const GdiRect cell{std::min(xA, xB), std::min(yA, yB), std::max(xA, xB), std::max(yA, yB)};
                FillRect(dc, &cell, dc->brush);
            }
        }
        if (document)
            ShowWriteStatus(static_cast<int>((j + 1) * 100 / rows), 0);
    }
    if (original)
        DeleteObject(SelectObject(dc, original));
    if (document)
        ShowWriteStatus("", 1);
    return true;
}

void ImageView::Export(ExportCommand command, const std::string& path)
{
    const RasterWriter write = FindRasterWriter(command);
    // Checked before the image, so a command without a writer shows no message.
    if (!write)
        return;
    if (!dirty || !reader || currentImage < 0 || currentImage >= reader->imageCount) {
        ShowNoImageToExport();
        return;
    }
    write(reader->images[currentImage], path, globalSettings.colorMode);
}
