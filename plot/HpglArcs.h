#pragma once

// Arcs (AA, AR, AT, RT), circles (CI, CT) and tick marks (TL, XT, YT): arcs
// and circles become runs of chords through the ordinary pen machinery, or
// points of the polygon buffer in polygon mode.

class HpglContext;

// Reads the optional chord parameter of an arc, circle or wedge and gives the
// magnitude of the chord step in radians. Mode 0 (CT0): an angle in degrees;
// mode 1: the deviation d from a circle of this radius, 2 acos((|r| - |d|) / |r|);
// no parameter: 5 degrees. A wedge reads its deviation as an integer. An
// exact 0 gives false (nothing is drawn) when stopOnZero; otherwise, like
// every step outside 0.5 to 180 degrees (NaN: 180), it is clamped, with the
// out-of-range warning.
bool ReadChordStep(HpglContext& ctx, double radius, bool deviationAsInteger, bool stopOnZero, double& magnitude);

// A sweep in degrees beyond +-720 loses whole turns, keeping its sign, its
// end point and the ink it draws (the out-of-range warning says so).
double BoundedSweepDegrees(HpglContext& ctx, double degrees);
