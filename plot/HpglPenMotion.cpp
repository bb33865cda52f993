// The pen of the reader: coordinate pairs become moves, moves become records,
// and user units map to plotter units through P1/P2, SC and RO.

#include "plot/HpglReader.h"

#include "shell/Numeric.h"

#include <cmath>

namespace {

bool Turned(int rotation)
{
    return rotation == 90 || rotation == 270;
}

// HpglPoint or IntPoint.
template <class Point>
Point Rotated(const Point& p, int rotation)
{
    switch (rotation) {
    case 90:
        return Point{-p.y, p.x};
    case 180:
        return Point{-p.x, -p.y};
    case 270:
        return Point{p.y, -p.x};
    default:
        return p;
    }
}

HpglPoint Unrotated(const HpglPoint& p, int rotation)
{
    switch (rotation) {
    case 90:
        return HpglPoint{p.y, -p.x};
    case 180:
        return HpglPoint{-p.x, -p.y};
    case 270:
        return HpglPoint{-p.y, p.x};
    default:
        return p;
    }
}

// A plotter coordinate plus an int offset, computed wide and held to the bound.
int OffsetCoordinate(int base, int offset)
{
    return ClampPlotCoordinate(static_cast<int64_t>(base) + offset);
}

// A coordinate moved by a truncated real amount (an isotropic shift).
int ShiftCoordinate(int base, double amount)
{
    return ClampPlotCoordinate(static_cast<int64_t>(base) + SaturateToInt(amount));
}

// One axis of the inverse mapping; an axis whose factor is 0 or not finite
// has no inverse and gives its minimum.
double ToUser(double plot, int origin, double factor, double userMin)
{
    if (factor == 0.0 || !std::isfinite(factor))
        return userMin;
    return (plot - origin) / factor + userMin;
}

}  // namespace

IntPoint HpglReader::RotatePoint(const IntPoint& point) const
{
    return Rotated(point, motion.rotation);
}

HpglPoint HpglReader::UserToPlotExact(const HpglPoint& user) const
{
    HpglPoint p = user;
    if (motion.scalingOn) {
        p.x = (user.x - motion.scaleUser.xmin) * motion.scaleFactor.x + motion.scaleRect.p1x;
        p.y = (user.y - motion.scaleUser.ymin) * motion.scaleFactor.y + motion.scaleRect.p1y;
    }
    return Rotated(p, motion.rotation);
}

IntPoint HpglReader::UserToPlot(const HpglPoint& user) const
{
    IntPoint p;
    if (motion.scalingOn) {
        p.x = OffsetCoordinate(motion.scaleRect.p1x,
                               SaturateToInt((user.x - motion.scaleUser.xmin) * motion.scaleFactor.x));
        p.y = OffsetCoordinate(motion.scaleRect.p1y,
                               SaturateToInt((user.y - motion.scaleUser.ymin) * motion.scaleFactor.y));
    } else {
        p.x = ClampPlotCoordinate(SaturateToInt(user.x));
        p.y = ClampPlotCoordinate(SaturateToInt(user.y));
    }
    return RotatePoint(p);
}

HpglPoint HpglReader::CurrentToUser(const HpglPoint& plot) const
{
    HpglPoint p = Unrotated(plot, motion.rotation);
    if (motion.scalingOn) {
        p.x = ToUser(p.x, motion.scaleRect.p1x, motion.scaleFactor.x, motion.scaleUser.xmin);
        p.y = ToUser(p.y, motion.scaleRect.p1y, motion.scaleFactor.y, motion.scaleUser.ymin);
    }
    return p;
}

HpglPoint HpglReader::PlotToUser(const IntPoint& plot) const
{
    return CurrentToUser(HpglPoint{static_cast<double>(plot.x), static_cast<double>(plot.y)});
}

void HpglReader::CommitMove()
{
    if (!motion.penDown) {
        FlushRecord();
        lineTypes.patternPhase = 0.0;
    } else if (!motion.polygonMode) {
        // Polygon mode collects points instead of drawing (it comes with PM);
        // line types 1 to 8 draw as solid until the dash patterns arrive with LT.
        if (lineTypes.lineType == 0) {
            // A one-vertex record per move: it closes as a dot.
            FlushRecord();
            AppendWord(PLOT_POLYLINE);
            LineTo();
        } else {
            if (!RecordOpen())
                AppendWord(PLOT_POLYLINE);
            LineTo();
        }
    }
    motion.lastPoint = motion.current;
    motion.lastPenDown = motion.penDown;
}

void HpglReader::AddPoint(HpglPoint& point)
{
    if (motion.relative) {
        const HpglPoint here = CurrentToUser(motion.current);
        point.x += here.x;
        point.y += here.y;
    }
    motion.current = UserToPlotExact(point);
    // Polygon mode (PM) and symbol mode (SM) hook in here when they arrive.
    if (motion.penDown)
        CommitMove();
}

void HpglReader::UpdateScaling()
{
    if (!motion.scalingOn)
        return;
    HpglFrame rect = motion.p1p2;
    const double dxp = static_cast<double>(rect.p2x) - rect.p1x;
    const double dyp = static_cast<double>(rect.p2y) - rect.p1y;
    const double dxu = motion.scaleUser.xmax - motion.scaleUser.xmin;
    const double dyu = motion.scaleUser.ymax - motion.scaleUser.ymin;
    switch (motion.scaleType) {
    case HPGL_SCALE_POINT_FACTOR:
        motion.scaleFactor = HpglPoint{motion.scaleUser.xmax, motion.scaleUser.ymax};
        break;
    case HPGL_SCALE_ISOTROPIC: {
        const double rp = dxp / dyp;
        const double ru = dxu / dyu;
        // The sign of a NaN ratio (P1 equal to P2) is 0.
        const double s = rp > 0 ? 1.0 : rp < 0 ? -1.0 : 0.0;
        const double left = motion.scaleLeftBottom.x;
        const double bottom = motion.scaleLeftBottom.y;
        if (std::fabs(rp) > std::fabs(ru)) {
            const double spare = dxp - s * std::fabs(ru) * dyp;
            rect.p1x = ShiftCoordinate(rect.p1x, spare * left);
            rect.p2x = ShiftCoordinate(rect.p2x, -(spare * (1 - left)));
            motion.scaleFactor = HpglPoint{(static_cast<double>(rect.p2x) - rect.p1x) / dxu, dyp / dyu};
        } else {
            const double spare = dyp - dxp / (s * std::fabs(ru));
            rect.p1y = ShiftCoordinate(rect.p1y, spare * bottom);
            rect.p2y = ShiftCoordinate(rect.p2y, -(spare * (1 - bottom)));
            motion.scaleFactor = HpglPoint{dxp / dxu, (static_cast<double>(rect.p2y) - rect.p1y) / dyu};
        }
        break;
    }
    default:
        motion.scaleFactor = HpglPoint{dxp / dxu, dyp / dyu};
        break;
    }
    motion.scaleRect = rect;

    // The default hatch spacings follow the scaling rectangle.
    const double dx = static_cast<double>(rect.p2x) - rect.p1x;
    const double dy = static_cast<double>(rect.p2y) - rect.p1y;
    const double diagonal = std::sqrt(dx * dx + dy * dy);
    for (int k = 0; k < 2; ++k)
        if (fill.hatchSpacingDefault[k])
            fill.hatchSpacing[k] = 0.01 * diagonal;

    if (window.inputWindowOn && window.inputWindowInUserUnits) {
        const Box2d& user = window.inputWindowUser;
        window.inputWindow.SetFromPoints(UserToPlot(HpglPoint{user.xmin, user.ymin}),
                                         UserToPlot(HpglPoint{user.xmax, user.ymax}));
    }
    if (fill.anchorInUserUnits)
        fill.anchor = UserToPlot(fill.anchorUser);
}

void HpglReader::InputP1P2()
{
    if (PolygonCheck())
        return;
    ResetLinePattern();
    ReadP1P2(Turned(motion.rotation) ? HPGL1_FRAME_TURNED : HPGL1_FRAME, false, 0, 0);
}

void HpglReader::InputP1P2Hpgl2(bool percent)
{
    if (PolygonCheck())
        return;
    ResetLinePattern();
    const bool turned = Turned(motion.rotation);
    ReadP1P2(turned ? HPGL2_FRAME_TURNED : HPGL2_FRAME, percent, turned ? HPGL2_PAGE_HEIGHT : HPGL2_PAGE_WIDTH,
             turned ? HPGL2_PAGE_WIDTH : HPGL2_PAGE_HEIGHT);
}

void HpglReader::ReadP1P2(const HpglFrame& defaultFrame, bool percent, double width, double height)
{
    // IR gives percentages of the page sides.
    auto toX = [&](int v) { return ClampPlotCoordinate(percent ? SaturateToInt(v * 0.01 * width) : v); };
    auto toY = [&](int v) { return ClampPlotCoordinate(percent ? SaturateToInt(v * 0.01 * height) : v); };
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    HpglFrame frame = motion.p1p2;
    if (!ReadInt(x1)) {
        frame = defaultFrame;
    } else if (!ReadInt(y1)) {
        Warning("X without Y!");
        return;
    } else if (!ReadInt(x2)) {
        // P2 keeps its distance from P1.
        const int p1x = toX(x1);
        const int p1y = toY(y1);
        frame.p2x = OffsetCoordinate(frame.p2x, ClampToInt(static_cast<int64_t>(p1x) - frame.p1x));
        frame.p2y = OffsetCoordinate(frame.p2y, ClampToInt(static_cast<int64_t>(p1y) - frame.p1y));
        frame.p1x = p1x;
        frame.p1y = p1y;
    } else if (!ReadInt(y2)) {
        Warning("X without Y!");
        return;
    } else {
        frame = HpglFrame{toX(x1), toX(x2), toY(y1), toY(y2)};
    }
    motion.p1p2 = frame;
    UpdateScaling();
}

void HpglReader::SelectPen()
{
    const int pen = pens.currentPen;
    const int width = hpgl2 && pen > 0 && pen < HPGL_PEN_SLOTS ? SaturateToInt(pens.penWidths[pen] * 10000) : 0;
    const uint8_t wasDown = motion.penDown;
    motion.penDown = 0;
    CommitMove();
    AppendWord(PLOT_SELECT_PEN | pen);
    AppendWord(width);
    builder.recordStart = builder.wordIndex;
    motion.penDown = wasDown;
    if (wasDown)
        CommitMove();
}
