#pragma once

// What the PostScript and PDF writers share: moveto and lineto items, five
// to an output line, in a path that is stroked and begun again before it
// grows too long. Some interpreters limit the length of a path.

#include "model/Geometry.h"
#include "plot/PlotWriterFrame.h"
#include "shell/OutputFile.h"

// PostScript and PDF points per plotter unit: 72 points, 1016 units an inch.
inline constexpr double POINTS_PER_PLOT_UNIT = 0.07086614173228346;
// A path is stroked and begun again once it holds more than this many
// counted items; a long line goes on from where it stands.
inline constexpr int PLOT_PATH_SEGMENTS = 1000;
// No path holds more items than this, the restart's moveto included.
inline constexpr int PLOT_PATH_ITEM_LIMIT = 1002;

class PlotPathEmitter : public PlotEmitter {
public:
    // A zero-length line, which the round caps make a dot.
    void Point(const IntPoint& p, int index) override;
    void Segment(const IntPoint& start, const IntPoint& end, bool continuing) override;

protected:
    // stroke: the format's text that strokes the path and begins a new one.
    PlotPathEmitter(TextOutputFile& file, const char* stroke) : file_(file), stroke_(stroke) {}

    // A point in the format's numbers.
    virtual void PutPoint(const IntPoint& p) = 0;
    // After a pen set-up, which strokes and begins the path itself.
    void StartPath();

    TextOutputFile& file_;

private:
    void Stroke();
    // The restart's moveto is not among the counted items, so a moveto and
    // lineto after it could take the path one past its bound.
    void MakeRoomForTwo();
    // The point and its operator, then a blank, or a line break after every fifth item.
    void PutItem(const IntPoint& p, const char* op);

    const char* stroke_;
    int lineItems_ = 0;   // on the current output line
    int segments_ = 0;    // counted in the current path
    int pathLength_ = 0;  // items in the current path, the restart's moveto too
};
