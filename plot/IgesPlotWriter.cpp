#include "plot/IgesPlotWriter.h"

#include "platform/ZafDate.h"
#include "plot/CadPlotWriting.h"
#include "plot/IgesRecords.h"
#include "plot/PlotPage.h"
#include "plot/PlotView.h"
#include "plot/PlotWriterFrame.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

class IgesEmitter : public PlotEmitter {
public:
    IgesEmitter(const PlotView& view, IgesEntityWriter& entities) : view_(view), entities_(entities) {}

    void SetUpPen() override
    {
        CadColorFractions c = CadPenColor(view_);
        weight_ = LineWeight();
        if (globalSettings.colorMode == COLOR_MODE_MONOCHROME) {
            color_ = 1;  // the colour number of black
            return;
        }
        if (globalSettings.colorMode == COLOR_MODE_GREY) {
            const double grey = UnitLuminance(c.red, c.green, c.blue);
            c = {grey, grey, grey};
        }
        // Lines refer to a colour definition by minus its first directory line.
        color_ = 1 - 2 * entities_.NextEntity();
        const IgesEntityKind kind{314, IGES_STATUS_DEFINITION, 0, NearestIgesColor(c.red, c.green, c.blue), 0,
                                  "COLOR"};
        entities_.Put(kind, [&](std::string& text, int linesBefore, int entity) {
            return WriteIgesColor(text, c.red, c.green, c.blue, linesBefore, entity);
        });
    }

    // A horizontal line of half the pen's width plots the dot.
    void Point(const IntPoint& p, int) override
    {
        const double x = CadMillimetres(p.x);
        const double y = CadMillimetres(p.y);
        PutLine(x, y, x + weight_ * 0.005, y);
    }

    void Segment(const IntPoint& start, const IntPoint& end, bool) override
    {
        // A line of no length is a dot on a plotter, but CAD readers refuse
        // it, and with it the whole file: it becomes a dot as points do.
        if (start.x == end.x && start.y == end.y) {
            Point(start, 0);
            return;
        }
        PutLine(CadMillimetres(start.x), CadMillimetres(start.y), CadMillimetres(end.x), CadMillimetres(end.y));
    }

private:
    // The pen's width in hundredths of a millimetre at the plot scale, the
    // thinnest for thin lines.
    int LineWeight() const
    {
        if (globalSettings.thinLines)
            return 1;
        const double width = view_.PenWidthMm() * globalSettings.plotScale;
        if (width > IGES_MAX_WIDTH_MM)
            return IGES_WEIGHT_STEPS;
        return SaturateToInt(std::trunc(width * 100));
    }

    void PutLine(double x1, double y1, double x2, double y2)
    {
        const IgesEntityKind kind{110, 0, weight_, color_, 0, "LINE"};
        entities_.Put(kind, [&](std::string& text, int linesBefore, int entity) {
            return WriteIgesLine(text, Vec3d{x1, y1, 0.0}, Vec3d{x2, y2, 0.0}, linesBefore, entity);
        });
    }

    const PlotView& view_;
    IgesEntityWriter& entities_;
    int weight_ = 0;
    int color_ = 0;  // the lines' colour field: 1, or minus a definition's line
};

}  // namespace

void PlotView::WriteIges(const std::string& path)
{
    PlotWriterFrame frame(*this);
    PlotPage* page = frame.PageToWrite();
    if (!page)
        return;
    frame.SetOutputBox();
    const ZafDateData date = ZafDateData::Now();
    // The largest coordinate is half the output box's diagonal, without the
    // plot scale; boxes reach +-2^30 plus margins, so sizes in 64 bits.
    const double widthMm = static_cast<double>(int64_t{outputBox.xmax} - outputBox.xmin + 1) * CAD_MM_PER_UNIT;
    const double heightMm = static_cast<double>(int64_t{outputBox.ymax} - outputBox.ymin + 1) * CAD_MM_PER_UNIT;
    const double halfDiagonal = 0.5 * std::sqrt(widthMm * widthMm + heightMm * heightMm);
    frame.WriteTextFile(path, [&](TextOutputFile& file) {
        IgesLines lines(file);
        IgesCounters counters;
        PutIgesStartSection(lines);
        PutIgesGlobalSection(lines, counters, path, date, globalSettings.plotScale * CAD_MM_PER_UNIT, halfDiagonal);
        // Both walks see the same records and pen changes.
        for (IgesPass pass : {IgesPass::Directory, IgesPass::Parameter}) {
            frame.SetUpPage(*page);
            IgesEntityWriter entities(lines, counters, pass);
            IgesEmitter emitter(*this, entities);
            frame.WalkDrawing(*page, emitter);
            if (frame.HasMarkup(*page, true))
                frame.WalkMarkup(*page, emitter);
        }
        PutIgesTerminateSection(lines, counters);
    });
}
