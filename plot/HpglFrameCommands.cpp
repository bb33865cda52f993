// The commands that set up the plotting frame: IN and BP reset the
// interpreter, PG and AF (and BP) start a page, SC scales, IW clips, RO
// rotates; and SP, which selects the pen.

#include "plot/HpglReader.h"

#include "shell/Numeric.h"

#include <algorithm>

namespace {

constexpr uint8_t QUOTE = '"';
constexpr uint8_t ESC = 27;
constexpr uint8_t END_MARKER = 0xFF;

}  // namespace

bool HpglReader::PolygonCheck()
{
    if (!motion.polygonMode)
        return false;
    Warning("Illegal instruction for polygon mode.");
    return true;
}

void HpglReader::ResetLinePattern()
{
    lineTypes.patternPhase = 0.0;
    lineTypes.savedLineTypeValid = 0;
}

void HpglReader::LiftPen()
{
    motion.penDown = 0;
    CommitMove();
}

void HpglReader::Initialize()
{
    LiftPen();
    int value = 0;
    if (hpgl2) {
        ReadInt(value);
        motion.current = HpglPoint{};
        motion.rotation = 0;
        motion.p1p2 = HPGL2_FRAME;
        pens.penWidths.fill(HPGL_DEFAULT_PEN_WIDTH);
        pens.penWidthRelative = 0;
    } else {
        // IN-1 keeps the rotation.
        const bool present = ReadInt(value);
        if (!present || value != -1)
            motion.rotation = 0;
        motion.p1p2 = motion.rotation == 90 || motion.rotation == 270 ? HPGL1_FRAME_TURNED : HPGL1_FRAME;
    }
    SetFeatureDefaults();
}

void HpglReader::BeginPlot()
{
    LiftPen();
    hpgl2 = 1;
    int kind = 0;
    while (ReadInt(kind)) {
        if (kind == 1) {
            // The picture name: through one quote and then the next; an ESC
            // or the end of the data ends either scan and stays unread.
            for (int quotes = 0; quotes < 2; ++quotes) {
                while (*cursor != QUOTE && *cursor != ESC && *cursor != END_MARKER)
                    ++cursor;
                if (*cursor != QUOTE)
                    break;
                ++cursor;
            }
        } else {
            int ignored = 0;
            ReadInt(ignored);
        }
    }
    motion.current = HpglPoint{};
    motion.rotation = 0;
    motion.p1p2 = HPGL2_FRAME;
    pens.penWidths.fill(HPGL_DEFAULT_PEN_WIDTH);
    pens.penWidthRelative = 0;
    StartPage();
    SetFeatureDefaults();
}

void HpglReader::Scale()
{
    if (PolygonCheck())
        return;
    ResetLinePattern();
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (!ReadReal(xmin)) {
        motion.scalingOn = 0;
        // What was given in user units stays where it was, now in plotter units.
        for (int k = 0; k < 2; ++k) {
            if (fill.hatchSpacingInUserUnits[k]) {
                fill.hatchSpacing[k] *= motion.scaleFactor.x;
                fill.hatchSpacingInUserUnits[k] = 0;
            }
        }
        if (fill.anchorInUserUnits) {
            fill.anchorUser = HpglPoint{static_cast<double>(fill.anchor.x), static_cast<double>(fill.anchor.y)};
            fill.anchorInUserUnits = 0;
        }
        if (window.inputWindowOn && window.inputWindowInUserUnits) {
            const Box2i& w = window.inputWindow;
            const HpglPoint a = PlotToUser(IntPoint{w.xmin, w.ymin});
            const HpglPoint b = PlotToUser(IntPoint{w.xmax, w.ymax});
            window.inputWindowUser.SetFromPoints(Vec2d{a.x, a.y}, Vec2d{b.x, b.y});
            window.inputWindowInUserUnits = 0;
        }
        return;
    }
    if (!ReadReal(xmax) || !ReadReal(ymin) || !ReadReal(ymax) || xmin == xmax || ymin == ymax) {
        Warning("Illegal parameters for SC command.");
        return;
    }
    int type = HPGL_SCALE_ANISOTROPIC;
    ReadInt(type);
    if (type == HPGL_SCALE_ISOTROPIC) {
        double left = 0, bottom = 0;
        if (ReadReal(left)) {
            // A left placement without a bottom one drops the whole command.
            if (!ReadReal(bottom))
                return;
            motion.scaleLeftBottom = HpglPoint{left * 0.01, bottom * 0.01};
        } else {
            motion.scaleLeftBottom = HpglPoint{0.5, 0.5};
        }
    }
    motion.scaleUser = Box2d{xmin, xmax, ymin, ymax};
    motion.scaleType = type;
    motion.scalingOn = 1;
    UpdateScaling();
}

void HpglReader::InputWindow()
{
    if (PolygonCheck())
        return;
    ResetLinePattern();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!ReadReal(x1)) {
        window.inputWindowOn = 0;
        return;
    }
    if (!ReadReal(y1) || !ReadReal(x2) || !ReadReal(y2))
        return;
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    window.inputWindowUser = Box2d{x1, x2, y1, y2};
    window.inputWindowOn = 1;
    window.inputWindowInUserUnits = motion.scalingOn;
    window.inputWindow.SetFromPoints(UserToPlot(HpglPoint{x1, y1}), UserToPlot(HpglPoint{x2, y2}));
}

void HpglReader::RotateCommand()
{
    if (PolygonCheck())
        return;
    ResetLinePattern();
    int angle = 0;
    if (ReadInt(angle)) {
        if (angle == 0 || angle == 90 || angle == 180 || angle == 270) {
            motion.rotation = angle;
        } else {
            motion.rotation = 0;
            Warning("Illegal rotation angle.");
        }
    } else {
        motion.rotation = 0;
    }
    UpdateScaling();
    motion.carriageReturnPoint = motion.current;
}

void HpglReader::SelectPenCommand()
{
    if (PolygonCheck())
        return;
    ResetLinePattern();
    int pen = 0;
    ReadInt(pen);
    const int limit = hpgl2 ? std::min(pens.penCount, HPGL_PEN_SLOTS) : HPGL1_MAX_PEN + 1;
    if (pen < 0 || pen >= limit)
        return;
    pens.currentPen = pen;
    SelectPen();
}
