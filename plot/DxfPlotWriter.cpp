#include "plot/DxfPlotWriter.h"

#include "plot/CadPlotWriting.h"
#include "plot/PlotPage.h"
#include "plot/PlotView.h"
#include "plot/PlotWriterFrame.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"

namespace {

// The colour of a monochrome or grey file: the DXF palette has no grey
// ramp to follow the pen, so every entity takes the last entry.
constexpr int DXF_UNIFORM_COLOR = 255;

class DxfEmitter : public PlotEmitter {
public:
    DxfEmitter(const PlotView& view, TextOutputFile& file) : view_(view), file_(file) {}

    void SetUpPen() override
    {
        if (globalSettings.colorMode == COLOR_MODE_MONOCHROME || globalSettings.colorMode == COLOR_MODE_GREY) {
            color_ = DXF_UNIFORM_COLOR;
        } else if (globalSettings.colorMode == COLOR_MODE_COLOR) {
            const CadColorFractions c = CadPenColor(view_);
            color_ = NearestDxfColor(c.red, c.green, c.blue);
        }
    }

    void Point(const IntPoint& p, int) override
    {
        PutEntity("POINT");
        PutCoordinate(" 10\n", p.x);
        PutCoordinate(" 20\n", p.y);
    }

    // Every segment is a LINE of its own, continuing or not.
    void Segment(const IntPoint& start, const IntPoint& end, bool) override
    {
        PutEntity("LINE");
        PutCoordinate(" 10\n", start.x);
        PutCoordinate(" 20\n", start.y);
        PutCoordinate(" 11\n", end.x);
        PutCoordinate(" 21\n", end.y);
    }

private:
    void PutEntity(const char* type)
    {
        file_.PutString(" 0\n");
        file_.PutString(type);
        file_.PutString("\n 8\nLT\n 62\n");
        file_.PutInt(color_);
        file_.PutChar('\n');
    }

    void PutCoordinate(const char* groupCode, int c)
    {
        file_.PutString(groupCode);
        file_.PutFixed3(CadMillimetres(c));
        file_.PutChar('\n');
    }

    const PlotView& view_;
    TextOutputFile& file_;
    int color_ = 1;  // group 62 of the entities written next
};

}  // namespace

void PlotView::WriteDxf(const std::string& path)
{
    PlotWriterFrame frame(*this);
    PlotPage* page = frame.PageToWrite();
    if (!page)
        return;
    // Coordinates stay where the drawing has them: no output box.
    frame.SetUpPage(*page);
    frame.WriteTextFile(path, [&](TextOutputFile& file) {
        file.PutString(" 0\nSECTION\n 2\nENTITIES\n");
        DxfEmitter emitter(*this, file);
        frame.WalkDrawing(*page, emitter);
        if (frame.HasMarkup(*page, true))
            frame.WalkMarkup(*page, emitter);
        file.PutString("  0\nENDSEC\n  0\nEOF\n");
    });
}
