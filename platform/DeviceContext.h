#pragma once

// The device contexts the views draw through, in the terms of the classic
// drawing interface the program was written against: handles, pens, brushes,
// bitmaps, clip rectangles and raster operations. Every device context draws
// into a DrawingSurface: a memory context into its selected bitmap, a display
// context into a window object's screen image, a recording context (for
// tests) into a surface of its own while it logs each call. Text is recorded,
// never drawn: the documents that draw text never print.

#include "platform/DrawingSurface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A colour: 0x00BBGGRR; PALETTERGB adds a palette-relative flag, which this
// true-colour surface ignores.
using ColorRef = uint32_t;

constexpr ColorRef RGB(int red, int green, int blue)
{
    return static_cast<ColorRef>(red & 0xFF) | (static_cast<ColorRef>(green & 0xFF) << 8) |
           (static_cast<ColorRef>(blue & 0xFF) << 16);
}
constexpr ColorRef PALETTERGB(int red, int green, int blue)
{
    return 0x02000000u | RGB(red, green, blue);
}
constexpr uint8_t GetRValue(ColorRef color) { return static_cast<uint8_t>(color & 0xFF); }
constexpr uint8_t GetGValue(ColorRef color) { return static_cast<uint8_t>((color >> 8) & 0xFF); }
constexpr uint8_t GetBValue(ColorRef color) { return static_cast<uint8_t>((color >> 16) & 0xFF); }

// A rectangle whose right and bottom edges lie outside it.
struct GdiRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct GdiPoint {
    int x = 0;
    int y = 0;
};

struct TextMetrics {
    int tmHeight = 0;
    int tmAveCharWidth = 0;
};

constexpr int PS_SOLID = 0;
constexpr int R2_XORPEN = 7;
constexpr int R2_COPYPEN = 13;
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr int HORZRES = 8;
constexpr int BITSPIXEL = 12;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int MM_TEXT = 1;
constexpr int MM_ISOTROPIC = 7;
constexpr unsigned DT_VCENTER = 0x04;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// Drawing coordinates are clamped to this magnitude before any arithmetic,
// so no input can overflow; the views keep theirs within 16000.
constexpr int GDI_COORDINATE_LIMIT = 1 << 28;

enum class GdiObjectKind { Pen, Brush, Bitmap, Region, Palette };

class GdiObject {
public:
    explicit GdiObject(GdiObjectKind kind) : kind(kind) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const GdiObjectKind kind;
    bool stock = false;  // the contexts' defaults: never deleted
    int selections = 0;  // contexts it is selected into; a selected object is not deleted
};

class GdiPen : public GdiObject {
public:
    GdiPen(int style, int width, ColorRef color) : GdiObject(GdiObjectKind::Pen), style(style), width(width), color(color) {}
    int style;
    int width;  // 0 or 1: one pixel
    ColorRef color;
};

class GdiBrush : public GdiObject {
public:
    explicit GdiBrush(ColorRef color) : GdiObject(GdiObjectKind::Brush), color(color) {}
    ColorRef color;
};

class GdiBitmap : public GdiObject {
public:
    GdiBitmap() : GdiObject(GdiObjectKind::Bitmap) {}
    DrawingSurface surface;
};

class GdiRegion : public GdiObject {
public:
    explicit GdiRegion(const GdiRect& rect) : GdiObject(GdiObjectKind::Region), rect(rect) {}
    GdiRect rect;
};

struct PALETTEENTRY {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
};

// A logical palette: its version and entries.
struct LogPalette {
    uint16_t palVersion = 0x300;
    std::vector<PALETTEENTRY> entries;
};

class GdiPalette : public GdiObject {
public:
    GdiPalette() : GdiObject(GdiObjectKind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

using HGDIOBJ = GdiObject*;
using HPEN = GdiPen*;
using HBRUSH = GdiBrush*;
using HBITMAP = GdiBitmap*;
using HRGN = GdiRegion*;
using HPALETTE = GdiPalette*;

enum class DeviceKind { Memory, Display, Printer, Recording };

struct DrawnText {
    std::string text;
    GdiRect rect;
    unsigned format = 0;
};

class DeviceContext {
public:
    explicit DeviceContext(DeviceKind kind);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Where drawing lands: the selected bitmap of a memory context, else the target.
    DrawingSurface* Surface();

    const DeviceKind kind;
    DrawingSurface* target = nullptr;             // display: the screen image it draws on
    std::unique_ptr<DrawingSurface> ownSurface;   // recording and printer contexts
    GdiPen* pen;
    GdiBrush* brush;
    GdiBitmap* bitmap;  // memory contexts only
    GdiPalette* palette;
    bool hasClip = false;
    GdiRect clip;
    int rop2 = R2_COPYPEN;
    GdiPoint position;
    class ZafWindowObject* window = nullptr;  // GetDC: the window it belongs to
    int pixelFormat = 0;                      // SetPixelFormat: the window's format, 0 unset
    int dpiX = 96;
    int dpiY = 96;
    int textHeight = 16;  // the fixed font's line height
    int charWidth = 8;
    // Printer contexts: the page in pixels, known also between pages, when
    // no surface is held.
    int pageWidth = 0;
    int pageHeight = 0;
    int mapMode = MM_TEXT;
    GdiPoint windowExtent{1, 1};
    GdiPoint viewportExtent{1, 1};
    bool recording = false;
    std::vector<std::string> calls;  // recording contexts: every call, in order
    std::vector<DrawnText> texts;    // every DrawTextA
};

using HDC = DeviceContext*;

// The drawing calls. Null handles make each call fail (null, false or 0).

// A memory context with a 1 x 1 bitmap selected; the reference context may be null.
HDC CreateCompatibleDC(HDC reference);
// A black bitmap; null for a width or height of 0 or less, above the surface
// caps, or when memory runs out.
HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height);
// Selects a pen, brush or (into a memory context) bitmap; returns the object
// of that kind selected before, or null when it cannot be selected.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a memory, printer or recording context (display contexts belong to
// the kit); its objects are deselected, not deleted.
bool DeleteDC(HDC dc);
// False for stock objects and for objects still selected into a context.
bool DeleteObject(HGDIOBJ object);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground);
// A palette of the entries; null for none or more than 65536.
HPALETTE CreatePalette(const LogPalette& palette);
// No effect: the surface holds true colour.
unsigned RealizePalette(HDC dc);
// The kit display's palette.
HPALETTE GetDisplayPalette();

HBRUSH CreateSolidBrush(ColorRef color);
// Fills the rectangle, right and bottom edges excluded, whatever the raster operation.
int FillRect(HDC dc, const GdiRect* rect, HBRUSH brush);

HPEN CreatePen(int style, int width, ColorRef color);
bool MoveToEx(HDC dc, int x, int y, GdiPoint* previous);
// One-pixel lines leave out their end pixel; wider pens draw a band with
// round ends. The current position moves to the end.
bool LineTo(HDC dc, int x, int y);
// Joined lines; a wide pen draws every pixel of the whole line once.
bool Polyline(HDC dc, const GdiPoint* points, int count);
// Fills the polygon (its edges included, even-odd) with the brush colour by
// the raster operation, each pixel once, so an XOR fill drawn twice erases
// itself; the pen draws no separate outline.
bool Polygon(HDC dc, const GdiPoint* points, int count);
// Sets one pixel, whatever the raster operation.
bool SetPixelV(HDC dc, int x, int y, ColorRef color);
// R2_COPYPEN or R2_XORPEN (pen colour XORed per channel); returns the old mode,
// 0 for an unknown one.
int SetROP2(HDC dc, int mode);

// SRCCOPY only; copies what lies inside both surfaces and the destination's clip.
bool BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            uint32_t rop);

HRGN CreateRectRgn(int left, int top, int right, int bottom);
// The region's rectangle becomes the clip (a copy is kept); null removes the clip.
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);

// HORZRES and VERTRES: the surface's size, for a printer context its page
// size; BITSPIXEL: 24 (true colour).
int GetDeviceCaps(HDC dc, int index);
// The mapping mode and extents are kept, but drawing always maps one unit to
// one pixel: the printing code only ever asks for that (equal extents).
int SetMapMode(HDC dc, int mode);
bool SetWindowExtEx(HDC dc, int x, int y, GdiPoint* previous);
bool SetViewportExtEx(HDC dc, int x, int y, GdiPoint* previous);
bool GetTextMetricsA(HDC dc, TextMetrics* metrics);
// Records the text (count -1: up to its NUL) with its rectangle and format;
// draws no glyphs. Returns the line height.
int DrawTextA(HDC dc, const char* text, int count, GdiRect* rect, unsigned format);

// The kit's side: a display context on a window object's screen image.
HDC CreateDisplayDC(DrawingSurface* screen);
void ReleaseDisplayDC(HDC dc);

// A printer context without a page: the spooler gives it its page size and
// resolution, and a surface between the start and end of each page.
HDC CreatePrinterDC();

// A context for tests that draws into a black surface of its own and logs
// every call made on it.
HDC CreateRecordingDC(int width, int height);
void SetDeviceResolution(HDC dc, int dpiX, int dpiY);
void SetDeviceTextHeight(HDC dc, int height);

// Tests make memory contexts fail, to reach the direct-painting road.
void SetCompatibleDCFailure(bool fail);

// Owners for code that keeps contexts and objects across calls.
struct DeviceContextDeleter {
    void operator()(DeviceContext* dc) const { DeleteDC(dc); }
};
using UniqueDC = std::unique_ptr<DeviceContext, DeviceContextDeleter>;
