#pragma once

// The view of a plot document: maps plotter units to device pixels with one
// of four rotations, fits a part of the plot into a target rectangle, plays
// the current page's display list on a device or into a raster image, and
// carries the plot writers, which walk the same page with the same pen state.

#include "model/Geometry.h"
#include "platform/DeviceContext.h"
#include "plot/DisplayList.h"
#include "shell/ColorTables.h"
#include "shell/OutputFile.h"
#include "shell/SelectionView.h"

#include <array>
#include <string>

class HpglReader;
class PlotDocument;
class PlotPage;
class RasterImage;

// Number of pens the HP-GL/2 tables hold (pens 1 to 256).
constexpr int PLOT_PEN_COUNT = 256;

// Screen and device coordinates stay within this bound: the device layer
// and the pixel arithmetic never see more. An image drawn larger widens it
// by its own size for the time of the drawing.
constexpr int PLOT_SCREEN_LIMIT = 16000;

// The least extent, in plotter units (1 mm), that fitting gives an axis.
constexpr double PLOT_MIN_FIT_EXTENT = PLOT_UNITS_PER_MM;

// A target rectangle in pixels; bottom and top as the device counts them
// (bottom > top on a screen whose y grows downwards).
struct PlotScreenRect {
    int left = 0;
    int right = 0;
    int bottom = 0;
    int top = 0;
};

class PlotView : public SelectionView {
public:
    // With its canvas; no reader, extents (0, 1, 0, 1), rotation 0.
    PlotView();
    // Closes a writer's file still open.
    ~PlotView() override;

    // ---- View: mapping and fitting ----

    // Clears the drag state, sets the dirty and full-redraw flags; false.
    bool MarkDirty() override;
    // A plot point to pixels.
    void PlotToScreen(IntPoint& out, int x, int y) const;
    // The same before rounding, in doubles: the player clips segments in
    // these so that a line leaving the screen square keeps its slope.
    void PlotToScreenExact(Vec2d& out, int x, int y) const;
    // Pixels back to a plot point.
    void ScreenToPlot(IntPoint& out, int x, int y) const;
    // Both corners mapped; the result is ordered whatever the rotation.
    void PlotToScreenRect(Box2i& out, const Box2i& in) const;
    void ScreenToPlotRect(Box2i& out, const Box2i& in) const;
    // Rotates by `rotation`: 90 gives (-y, x), 180 (-x, -y), 270 (y, -x).
    void RotatePoint(IntPoint& p) const;
    // Fits `extents` into `screenRect`, centred with equal scales, an axis
    // under 1 mm as 1 mm; sets the scales, `windowBox` and `clipBox`.
    void FitToScreen();

    // ---- Pens, shared by the player and the writers ----

    // A PLOT_PEN_COLOR record: pen 0 puts every pen back to its default
    // colour; a pen with -1 takes its default, else R, G, B.
    void DefinePenColor(const DisplayListRecord& record);
    // Whether pen p (from 1) is enabled in the table `hpgl2Pens` selects; a
    // pen outside the table counts as disabled.
    bool IsPenEnabled(int pen) const;
    // The colour the writers use for pen index + 1, by the colour mode, with
    // no contrast correction; black for a pen outside the tables.
    void PenColor(RgbColor& out, int index) const;
    // The colour the paper formats write: PenColor corrected as printing
    // corrects it against its white page, so a pen within 23 of white in
    // every channel is written black rather than vanish.
    void PaperPenColor(RgbColor& out, int index) const;
    // Width in millimetres of the current pen, by `penWidthWord` or the tables.
    double PenWidthMm() const;
    // Default colour of pen p (from 1): entry (p - 1) mod 8 of the pen table.
    static RgbColor DefaultPenColor(int pen);

    // ---- Player ----

    // Makes the device pen (image null) or the image's pen for `currentPen`,
    // when it differs from `emittedPen`.
    void MakePen(RasterImage* image);
    // Draw the record on the canvas device (image null) or into the image.
    void DrawPoints(const DisplayListRecord& record, RasterImage* image);
    void DrawPolyline(const DisplayListRecord& record, RasterImage* image);
    // Plays the current page into the target rectangle, then its markup.
    bool Draw(const ZafRegion& target, const ZafRegion& clip) override;
    // Plays the current page's markup list with pen 1 enabled.
    void DrawMarkup(const ZafRegion& clip);
    // Plays one list from its first word, on the device or into the image.
    // Virtual so that a test can make a walk fail.
    virtual void PlayList(const DynArray<int>& list, RasterImage* image);

    // ---- Writers ----

    void WriteHpgl(const std::string& path);
    void WriteHpgl2(const std::string& path);
    void WriteDxf(const std::string& path);
    void WritePostScript(const std::string& path);
    void WriteEps(const std::string& path);
    void WriteCgm(const std::string& path);
    void WriteBmp(const std::string& path);
    void WritePcx(const std::string& path);
    void WriteJpeg(const std::string& path);
    void WriteTiff(const std::string& path);
    void WritePng(const std::string& path);
    void WriteIges(const std::string& path);
    void WritePdf(const std::string& path);
    void WriteXpm(const std::string& path);
    void WriteXpmList(const std::string& path);

    // ---- Rasterizer (plot/PlotRasterizer.cpp) ----

    // Draws the current page into an empty image, its markup into the image's
    // markup layer, for the raster writers. False when nothing usable was
    // drawn (no drawing, an unconfirmed size dialog, a size refused as out of
    // memory); the image may then hold arrays the caller frees with it.
    bool Rasterize(RasterImage& image);

    // The page the view shows and the writers write; null when none.
    PlotPage* CurrentPage() const;

    // ---- State ----

    PlotScreenRect screenRect;
    double screenScaleX = 0.0;  // pixels per plotter unit
    double screenScaleY = 0.0;  // negative when screen y grows downwards
    Box2i screenClip;
    int screenLimit = PLOT_SCREEN_LIMIT;  // pixels stay within +-this
    uint8_t clipRecords = 0;
    uint8_t penActive = 0;
    std::array<RgbColor, PLOT_PEN_COUNT> penColors{};  // pens 1 to 256 at 0 to 255
    int emittedPen = 0;
    int currentPen = 0;
    int penWidthWord = 0;  // 1/10000 mm, 0 when none
    int penPixels = 0;
    uint8_t hpgl2Pens = 0;
    HPEN gdiPen = nullptr;
    HGDIOBJ previousPen = nullptr;
    ColorRef gdiPenColor = 0;

    // Writers.
    TextOutputFile outputFile;
    Box2i outputBox;

    HpglReader* reader = nullptr;      // not owned
    PlotDocument* document = nullptr;  // null in a lens window
    Box2i extents{0, 1, 0, 1};
    Box2i clipBox;
    Box2i windowBox;
    int rotation = 0;
    uint8_t hideMarkup = 0;

    // PDF writer.
    double pdfScale = 1.0;        // written numbers per plotter unit on the page being written
    uint8_t clipWindowGiven = 0;  // the command line's window, which then clips every page

private:
    // Puts the device's own pen back and deletes the one MakePen made.
    void ReleasePen();
    HDC penDevice = nullptr;  // where gdiPen is selected
};

// Keeps a view's fitting (its extents, window and clip boxes, screen mapping
// and bound) and puts it back when it goes: printing and rasterising fit the
// view anew for one page.
class PlotFittingKeeper {
public:
    explicit PlotFittingKeeper(PlotView& view);
    ~PlotFittingKeeper();
    PlotFittingKeeper(const PlotFittingKeeper&) = delete;
    PlotFittingKeeper& operator=(const PlotFittingKeeper&) = delete;

private:
    PlotView& view_;
    Box2i extents_;
    Box2i windowBox_;
    Box2i clipBox_;
    PlotScreenRect screenRect_;
    double scaleX_;
    double scaleY_;
    int screenLimit_;
};

