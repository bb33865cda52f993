/*
 * Writes points and segments as moveto and lineto items through PutItem, which advances the
 * counters that Point and Segment then test to decide when the path is stroked and restarted.
 */
#include "plot/PlotPathEmitter.h"

namespace {

constexpr int ITEMS_PER_LINE = 5;

}  // namespace

void PlotPathEmitter::Point(const IntPoint& p, int)
{
    MakeRoomForTwo();
    PutItem(p, " m");
    PutItem(p, " l");
    if (segments_ > PLOT_PATH_SEGMENTS)
        Stroke();
}

void PlotPathEmitter::Segment(const IntPoint& start, const IntPoint& end, bool continuing)
{
    if (!continuing) {
        MakeRoomForTwo();
        PutItem(start, " m");
    }
    PutItem(end, " l");
    if (segments_ > PLOT_PATH_SEGMENTS) {
        // Stroked and begun again where it stands, so the line goes on.
        file_.PutString(stroke_);
        PutPoint(end);
        file_.PutString(" m ");
        lineItems_ = 1;
        segments_ = 0;
        pathLength_ = 1;
    }
}

void PlotPathEmitter::StartPath()
{
    lineItems_ = 0;
    segments_ = 0;
    pathLength_ = 0;
}

void PlotPathEmitter::Stroke()
{
    file_.PutString(stroke_);
    StartPath();
}

void PlotPathEmitter::MakeRoomForTwo()
{
    // After Segment restarts a path, pathLength_ is 1 and segments_ 0. At 1000 counted items the
    // length is 1001, so another pair would make 1003 and the path is stroked first.
    if (pathLength_ + 2 > PLOT_PATH_ITEM_LIMIT)
        Stroke();
}

void PlotPathEmitter::PutItem(const IntPoint& p, const char* op)
{
    PutPoint(p);
    file_.PutString(op);
    ++segments_;
    ++pathLength_;
    if (++lineItems_ == ITEMS_PER_LINE) {
        file_.PutChar('\n');
        lineItems_ = 0;
    } else {
        file_.PutChar(' ');
    }
}
