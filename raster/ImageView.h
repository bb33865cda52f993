#pragma once

#include "model/Geometry.h"
#include "platform/ZafRegion.h"
#include "shell/BufferedCanvas.h"
#include "shell/FileTypes.h"
#include "shell/SelectionView.h"

#include <string>

class RasterDocument;
class RasterReader;

// The image view's canvas: it only classifies events, so it forwards no mouse
// event and never repaints by itself; the view draws when its document asks.
class ImageCanvas : public BufferedCanvas {
public:
    int Event(const ZafEventStruct& event) override;
};

// The view of a raster document: maps the pixel cells of one image of the
// reader onto device pixels (zoom with the image's aspect ratio, rotation 0,
// 90, 180 or 270), draws the visible cells one filled rectangle each in the
// global colour mode, with markup in pen colours, and hands exports to the
// writer of the current image. The mouse and the overlay are switched off.
class ImageView : public SelectionView {
public:
    // Everything zero or empty: no reader, rotation 0, markup shown; the
    // canvas is an ImageCanvas, made when asked.
    explicit ImageView(bool withCanvas);

    void MouseDown(const ZafEventStruct& event) override;
    void MouseMove(const ZafEventStruct& event) override;
    void MouseUp(const ZafEventStruct& event) override;
    void SetCursor(const ZafEventStruct& event) override;
    void UpdateScrollBars() override;
    void DrawOverlay(const ZafRegion& canvasArea) override;
    // Draws the visible cells into the canvas's device context, but only
    // while printing is set. False when there is nothing to show.
    bool Draw(const ZafRegion& canvasArea, const ZafRegion& paintRect) override;
    // The device pixel just above and left of the corner of the point's cell.
    void SnapPoint(IntPoint& point) override;

    // Image point to device point, each coordinate clamped to +-16000.
    IntPoint ImageToScreen(int x, int y) const;
    // Device point to the image point whose cell centre is nearest.
    IntPoint ScreenToImage(int x, int y) const;
    // Both corners mapped; the result is ordered whatever the rotation.
    void ImageToScreenRect(Box2i& out, const Box2i& in) const;
    void ScreenToImageRect(Box2i& out, const Box2i& in) const;
    // Shrinks the screen rectangle symmetrically to the image rectangle's
    // aspect ratio and sets the two scales.
    void FitAspect();

    // Writes the current image in the format of the command with the global
    // colour mode. With nothing to write (no image loaded, or not yet shown)
    // a writer command says "No image to export.", unless an error has
    // already been shown; other commands do nothing.
    void Export(ExportCommand command, const std::string& path);

    Box2i screenRect;  // the device area the image is fitted into
    double scaleX = 0;  // device pixels per image unit along screen x
    double scaleY = 0;
    Box2i paintImageRect;   // the last paint rectangle in image units
    ZafRegion paintRect;    // the last paint rectangle, ordered
    Box2i screenImageRect;  // the screen rectangle in image units
    bool printing = false;  // cells are drawn only while set
    RasterReader* reader = nullptr;      // the document's; none while nothing is loaded
    RasterDocument* document = nullptr;  // none in a lens window
    // The part of the image mapped onto the screen rectangle; ix1 - ix0 and
    // iy1 - iy0 count cells.
    double ix0 = 0;
    double ix1 = 0;
    double iy0 = 0;
    double iy1 = 0;
    int currentImage = 0;
    int rotation = 0;  // 0, 90, 180 or 270; anything else acts as 0
    bool markupHidden = false;
};

// Whether the command is one that the image view hands to a raster writer.
bool IsImageExportCommand(ExportCommand command);

// "No image to export.", unless an error has already been shown.
void ShowNoImageToExport();

// Brightness of a cell as the view prints it in grey or monochrome:
// trunc(0.299 R + 0.587 G + 0.114 B), so that grey 128 comes out 127.
int ViewLuminance(int red, int green, int blue);
