#pragma once

#include "model/Matrix.h"
#include "platform/PrintSpooler.h"

#include <array>
#include <cstddef>
#include <cstdint>

// How raster output and drawing treat colour.
using ColorMode = int;
constexpr ColorMode COLOR_MODE_MONOCHROME = 0;
constexpr ColorMode COLOR_MODE_GREY = 1;
constexpr ColorMode COLOR_MODE_COLOR = 2;

// The 3D view's codes; only the 3D view interprets them.
using DrawMode = int;
constexpr DrawMode DRAW_MODE_POINTS = 0;
constexpr DrawMode DRAW_MODE_WIREFRAME = 1;
constexpr DrawMode DRAW_MODE_EDGES = 2;
constexpr DrawMode DRAW_MODE_HIDDEN_LINE = 3;
constexpr DrawMode DRAW_MODE_SHADED = 4;
constexpr DrawMode DRAW_MODE_SHADED_EDGES = 5;
using MouseMode = int;
constexpr MouseMode MOUSE_MODE_ROTATE = 0;
constexpr MouseMode MOUSE_MODE_LENS_RECT = 1;
constexpr MouseMode MOUSE_MODE_SELECT_RECT = 2;
constexpr MouseMode MOUSE_MODE_MEASURE = 3;
constexpr MouseMode MOUSE_MODE_PICK_OBJECT = 4;

// Region of the lens window; the kind says how the four numbers count.
struct LensWindowRegion {
    int left = 10;
    int top = 10;
    int right = 309;
    int bottom = 309;
    int coordinateKind = 2;  // pixels
};

// A run of equal bytes, for the pen tables.
template <std::size_t N>
constexpr std::array<uint8_t, N> FilledBytes(uint8_t value)
{
    std::array<uint8_t, N> bytes{};
    bytes.fill(value);
    return bytes;
}

// Every default of the program and the settings of the command line. Built
// once before Main; the command line changes a few fields, nothing saves it.
struct GlobalSettings {
    LensWindowRegion lensWindowRegion;
    ColorMode colorMode = COLOR_MODE_COLOR;
    uint8_t backgroundKey = 8;  // PenPalette key behind transparent pixels
    int jpegQuality = 75;
    int tabWidth = 4;

    // Pens 1 to 16 (HP-GL) and 1 to 256 (HP-GL/2 and markup) at indices 0 and up.
    std::array<uint8_t, 16> hpglPenEnabled = FilledBytes<16>(1);
    std::array<uint8_t, 256> hpgl2PenEnabled = FilledBytes<256>(1);
    std::array<double, 16> hpglPenWidths = {0.5, 0.35, 0.5, 0.25, 0.7, 0.35, 0.25, 1.0,
                                            0.5, 0.35, 0.5, 0.25, 0.7, 0.35, 0.25, 1.0};  // millimetres
    std::array<uint8_t, 16> hpglPenColorKeys = {11, 14, 12, 15, 11, 13, 10, 10, 14, 10, 10, 11, 10, 12, 12, 12};
    uint8_t thinLines = 0;
    double plotScale = 1.0;
    uint8_t cgmBackground = 0;
    uint8_t markupVisible = 0;

    double creaseAngle = 31.0;       // degrees
    double tessellationStep = 10.0;  // degrees
    std::array<double, 3> ambientLight = {0.7, 0.7, 0.7};
    std::array<double, 3> diffuseLight = {1.0, 1.0, 1.0};
    std::array<double, 3> specularLight = {1.0, 1.0, 1.0};
    DrawMode drawMode = DRAW_MODE_SHADED;
    uint8_t fullDrawWhileRotating = 1;
    // Stored to 13 decimals, so its axes have unit length only that far.
    Matrix3x4 isoViewMatrix = Matrix3x4(0, 0, 0,
                                        0.7071067811865, -0.4082482904638, 0.5773502691896,
                                        0, 0.8164965809277, 0.5773502691896,
                                        -0.7071067811865, -0.4082482904638, 0.5773502691896);
    MouseMode mouseMode = 0;
    double lightIntensity = 1.0;
    uint8_t depthBufferHiddenLine = 1;
    int swfAxis = 0;
    double swfStep = 3.6;  // degrees per frame
    int swfFrameRate = 10;
    uint8_t showAxes = 0;
    uint8_t axisIndicatorCentred = 1;  // 0: at the model origin
    uint8_t viewOption3d = 1;
    uint8_t useTextures = 1;
    uint8_t writerOption3d = 0;

    // The default printer's page setup, taken on the first print of the run;
    // its size is 0 until then.
    PAGESETUPDLG pageSetup;

    // Set by the command line.
    int outputWidth = 640;  // pixels of plot and 3D raster output
    int outputHeight = 480;
    uint8_t commandLineMode = 0;
    uint8_t printFitToPage = 1;
    uint8_t shiftToPositive = 0;
    uint8_t plainPenUpDown = 0;
    int hpglValueA = 0;
    int hpglValueB = 0;
};

extern GlobalSettings globalSettings;

// The monochrome and grey colour modes show luminance.
inline bool GreyColourMode()
{
    return globalSettings.colorMode == COLOR_MODE_MONOCHROME || globalSettings.colorMode == COLOR_MODE_GREY;
}
