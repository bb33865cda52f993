#pragma once

// Arcs (AA, AR, AT, RT), circles (CI, CT) and tick marks (TL, XT, YT): arcs
// and circles become runs of chords through the ordinary pen machinery, or
// points of the polygon buffer in polygon mode.

#include "plot/HpglState.h"

class HpglContext;

// ---- Commands ----
void ArcAbsolute(HpglContext& ctx);            // AA
void ArcRelative(HpglContext& ctx);            // AR
void ArcThreePointAbsolute(HpglContext& ctx);  // AT
void ArcThreePointRelative(HpglContext& ctx);  // RT
void Circle(HpglContext& ctx);                 // CI
void ChordTolerance(HpglContext& ctx);         // CT
void TickLength(HpglContext& ctx);             // TL
void XTick(HpglContext& ctx);                  // XT
void YTick(HpglContext& ctx);                  // YT

// ---- Arcs ----
// The arc from start (user units) around start + toCentre by sweep radians,
// counter-clockwise when positive; reads the optional chord parameter after
// the radius check. The start point is not drawn again; the last chord may
// be a sliver, as the step accumulates.
void DrawArc(HpglContext& ctx, const HpglPoint& toCentre, const HpglPoint& start, double sweep);
// AT (relative false) and RT: the arc from the current point through an
// intermediate point to an end point, reading its own parameters.
void DrawThreePointArc(HpglContext& ctx, bool relative);

// Reads the optional chord parameter of an arc, circle or wedge and gives the
// magnitude of the chord step in radians. Mode 0 (CT0): an angle in degrees;
// mode 1: the deviation d from a circle of this radius, 2 acos((|r| - |d|) / |r|);
// no parameter: 5 degrees. A wedge reads its deviation as an integer. An
// exact 0 gives false (nothing is drawn) when stopOnZero; otherwise, like
// every step outside 0.5 to 180 degrees (NaN: 180), it is clamped, with the
// out-of-range warning.
bool ReadChordStep(HpglContext& ctx, double radius, bool deviationAsInteger, bool stopOnZero, double& magnitude);

// A sweep in degrees beyond +-720 loses whole turns, keeping its sign, its
// end point and the ink it draws (the out-of-range warning says so). One
// that is not finite becomes a whole turn of its sign.
double BoundedSweepDegrees(HpglContext& ctx, double degrees);
