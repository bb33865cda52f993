/*
 * Builds a page as a CGM picture in memory and moves it to its path only once it is complete.
 * PlotView::WriteCgm sets the output box and the page first, because the picture frame is worked
 * out from that box, and then creates the image with its fixed colours. The frame's walks over the
 * drawing and the markup feed a CgmEmitter, which shifts and scales each coordinate and holds on
 * to the first failure. That failure is checked before the output file is opened, so a picture
 * that could not be built leaves the path alone.
 */
#include "plot/CgmPlotWriter.h"

#include "platform/CgmImage.h"
#include "platform/ReplacingFile.h"
#include "plot/PlotPage.h"
#include "plot/PlotView.h"
#include "plot/PlotWriterFrame.h"
#include "shell/BufferedCanvas.h"
#include "shell/ColorTables.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"

#include <array>
#include <memory>
#include <string>

namespace {

// Allocated first, so that colour index i is entry i. Half level 128, not
// the pen palette's 127.
constexpr std::array<RgbColor, 16> FIXED_COLORS = {{
    {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
}};

constexpr int SOLID = 1;       // fill style, edge and line type
constexpr int DOT_MARKER = 1;  // marker type
constexpr int UNITS_PER_MM = 4;
constexpr double HPGL2_PEN_UNITS = 1.4;  // 0.35 mm

// Why a picture could not be built.
enum class CgmFailure {
    None,
    ColorTableFull,  // more distinct colours than the table's 256 entries
    Refused,         // an attribute or a shape the library refused
};

// Markers and lines in picture units. The first refused call ends the
// writing: later calls add nothing, and the writer writes no file.
class CgmEmitter : public PlotEmitter {
public:
    CgmEmitter(const PlotView& view, CgmImage* image, const CgmPictureFrame& frame)
        : view_(view), image_(image), frame_(frame)
    {
    }

    CgmFailure Failure() const { return failure_; }
    bool Failed() const { return failure_ != CgmFailure::None; }

    void SetUpPen() override
    {
        if (Failed())
            return;
        RgbColor color;
        // Pens count from 1 in the view, while the colour lookup takes an index from 0.
        view_.PaperPenColor(color, view_.currentPen - 1);
        // An entry already in the table is reused, so pens of one colour do not use up its 256
        // places; only a negative answer leads to a new entry.
        int c = FindCgmColor(image_, color.red, color.green, color.blue);
        if (c < 0)
            c = AllocateCgmColor(image_, color.red, color.green, color.blue);
        if (c < 0) {
            failure_ = CgmFailure::ColorTableFull;
            return;
        }
        const int width = CgmPenWidth(view_);
        if (!SetCgmMarkerAttributes(image_, DOT_MARKER, width, c) || !SetCgmLineAttributes(image_, SOLID, width, c))
            failure_ = CgmFailure::Refused;
    }

    void Point(const IntPoint& p, int) override
    {
        if (Failed())
            return;
        const IntPoint q = frame_.ToPicture(p);
        if (!DrawCgmMarker(image_, q.x, q.y))
            failure_ = CgmFailure::Refused;
    }

    void Segment(const IntPoint& start, const IntPoint& end, bool) override
    {
        if (Failed())
            return;
        const IntPoint s = frame_.ToPicture(start);
        const IntPoint e = frame_.ToPicture(end);
        if (!DrawCgmLine(image_, s.x, s.y, e.x, e.y))
            failure_ = CgmFailure::Refused;
    }

private:
    // The emitter owns none of these three: the view, image and frame must outlive it, as they do
    // in WriteCgm.
    const PlotView& view_;
    CgmImage* image_;
    const CgmPictureFrame& frame_;
    CgmFailure failure_ = CgmFailure::None;
};

bool AllocateFixedColors(CgmImage* image)
{
    for (const RgbColor& color : FIXED_COLORS)
        if (AllocateCgmColor(image, color.red, color.green, color.blue) < 0)
            return false;
    return true;
}

// The whole picture in the canvas's background colour; what the library
// answers does not matter, the drawing goes on without it.
void PaintBackground(CgmImage* image, const PlotView& view, const CgmPictureFrame& frame)
{
    if (!view.canvas)
        return;
    // The canvas's index goes to the library as it is, with no colour lookup, so
    // AllocateFixedColors must have filled the new image's table first.
    const int b = view.canvas->colorIndex;
    SetCgmFillAttributes(image, SOLID, b, SOLID);
    SetCgmEdgeAttributes(image, SOLID, 1, b, 1);
    DrawCgmRectangle(image, 0, 0, frame.right, frame.top);
}

}  // namespace

CgmPictureFrame CgmPictureFrame::Of(const Box2i& outputBox, double scale)
{
    CgmPictureFrame frame;
    frame.xmin = outputBox.xmin;
    frame.ymin = outputBox.ymin;
    frame.scale = scale;
    // Widening to 64 bits before the subtraction keeps a very wide box from overflowing int. The
    // extra 1 counts both end units: from 100 to 499 at scale 0.5 the width is 200, while the far
    // corner is 199.5, cut to 199.
    const auto span = [&](int low, int high, int extra) {
        return SaturateToInt(static_cast<double>(int64_t{high} - low + extra) * scale);
    };
    frame.width = span(outputBox.xmin, outputBox.xmax, 1);
    frame.height = span(outputBox.ymin, outputBox.ymax, 1);
    frame.right = span(outputBox.xmin, outputBox.xmax, 0);
    frame.top = span(outputBox.ymin, outputBox.ymax, 0);
    return frame;
}

IntPoint CgmPictureFrame::ToPicture(const IntPoint& p) const
{
    // Each point is scaled from its own offset, so segments that share an end point still meet
    // after truncation: with xmin 100 and scale 0.5, x = 103 always gives 1.
    return {SaturateToInt(static_cast<double>(p.x - xmin) * scale),
            SaturateToInt(static_cast<double>(p.y - ymin) * scale)};
}

int CgmPenWidth(const PlotView& view)
{
    if (globalSettings.thinLines)
        return 1;
    const double s = globalSettings.plotScale;
    double units;
    if (view.penWidthWord != 0) {
        // The width word counts ten-thousandths of a millimetre: 7000 is 0.7 mm, which at scale 1
        // gives 2.8 units and a width of 2.
        units = static_cast<double>(view.penWidthWord) * UNITS_PER_MM * s * 0.0001;
    } else if (view.hpgl2Pens) {
        units = s * HPGL2_PEN_UNITS;
    } else {
        const int pen = view.currentPen;
        // A pen number outside the width table counts as 0 mm and so ends up with width 1.
        const double mm = pen >= 1 && pen <= static_cast<int>(globalSettings.hpglPenWidths.size())
                              ? globalSettings.hpglPenWidths[pen - 1]
                              : 0.0;
        units = s * mm * UNITS_PER_MM;
    }
    const int width = SaturateToInt(units);
    // Thin pens truncate to 0, such as 0.2 mm at scale 1 with its 0.8 units, and are raised to 1.
    return width == 0 ? 1 : width;
}

void PlotView::WriteCgm(const std::string& path)
{
    PlotWriterFrame frame(*this);
    const PlotPage* page = frame.PageToWrite();
    if (!page)
        return;
    frame.SetOutputBox();
    frame.SetUpPage(*page);
    const CgmPictureFrame picture = CgmPictureFrame::Of(outputBox, globalSettings.plotScale);

    // Nothing is written unless the whole picture was built.
    CgmImagePtr image(CreateCgmImage(picture.width, picture.height));
    if (!image || !AllocateFixedColors(image.get())) {
        ShowCannotWrite(path);
        return;
    }
    if (globalSettings.cgmBackground)
        PaintBackground(image.get(), *this, picture);
    CgmEmitter emitter(*this, image.get(), picture);
    frame.WalkDrawing(*page, emitter);
    // The markup comes after the drawing, and is not walked once the emitter has failed.
    if (!emitter.Failed() && frame.HasMarkup(*page, true))
        frame.WalkMarkup(*page, emitter);
    // Tested before the general failure, which also covers a full table and would show the less
    // exact message.
    if (emitter.Failure() == CgmFailure::ColorTableFull) {
        ShowError("Too many colours for " + path + "!");
        return;
    }
    if (emitter.Failed()) {
        ShowCannotWrite(path);
        return;
    }

    ReplacingFile file;
    if (file.Open(path, WriteOrder::Sequential) != ReplacingOpen::Opened) {
        ShowError("Can't open " + path + "!");
        return;
    }
    // A file that was there stays unless the whole metafile reached its place.
    if (WriteCgmImage(image.get(), file.Get()) != 1 || !file.Commit())
        ShowCannotWrite(path);
}
