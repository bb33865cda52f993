#pragma once

// Pen motion: PA, PR, PD and PU. Coordinate pairs become moves, moves
// become records, and user units map to plotter units through P1/P2, SC and
// RO.

#include "model/Geometry.h"
#include "plot/HpglState.h"

class HpglContext;

// ---- Commands ----
void PlotAbsolute(HpglContext& ctx);     // PA
void PlotRelative(HpglContext& ctx);     // PR
void PenDown(HpglContext& ctx);          // PD
void PenUp(HpglContext& ctx);            // PU

// ---- Moves ----
// Lifts the pen and commits the pending move, which closes the open record.
void LiftPen(HpglContext& ctx);
// Finishes the move from lastPoint to current by the pen state; with the
// pen up it closes the open record.
void CommitMove(HpglContext& ctx);
// One coordinate pair of PA, PR, PD or PU, in user units; changed in place
// by the relative offset.
void AddPoint(HpglContext& ctx, HpglPoint& point);

// ---- Coordinate transforms ----
// User units to plotter units, kept as doubles, then rotated.
HpglPoint UserToPlotExact(const HpglContext& ctx, const HpglPoint& user);
// User units to plotter units, rotated, then rounded as a vertex is.
IntPoint UserToPlot(const HpglContext& ctx, const HpglPoint& user);
// The inverses, without rounding.
HpglPoint PlotToUser(const HpglContext& ctx, const IntPoint& plot);
HpglPoint CurrentToUser(const HpglContext& ctx, const HpglPoint& plot);
// The RO rotation of an integer point.
IntPoint RotatePoint(const HpglContext& ctx, const IntPoint& point);
HpglPoint RotatePoint(const HpglContext& ctx, const HpglPoint& point);
// A plotter coordinate plus an int offset, computed wide and held to the bound.
int OffsetCoordinate(int base, int offset);
