#pragma once

// Polygon mode, the polygon buffer, and the shapes edged or filled from it
// (PM, EP, FP, EA, ER, RA, RR, EW, WG). The buffer is a run of parts: a
// header entry whose x counts the points after it, then the points. Entry
// 0's flag says what the buffer holds; a later header of flag 255 ends it.

class HpglContext;

// Flags of the buffer's entries.
constexpr int POLYGON_EMPTY = 0;       // entry 0: no polygon
constexpr int POLYGON_FROM_PM = 1;     // entry 0: made in polygon mode
constexpr int POLYGON_SHAPE = 2;       // entry 0: a rectangle or wedge; also their points
constexpr int POLYGON_END = 255;       // a later header: the end of the buffer
constexpr int POLYGON_MOVE = 0x10;     // a point: the pen moves to it
constexpr int POLYGON_DRAW = 0x20;     // a point: the pen draws to it
constexpr int POLYGON_CLOSING = 1;     // the closing point: the pen keeps its state

// The last index a polygon-mode point may take: room stays for a closing
// point and a final header.
constexpr int POLYGON_LAST_POINT = 1997;

// In polygon mode: warns and gives true, and the command does nothing.
bool PolygonCheck(HpglContext& ctx);

// Records the current point in the open part, as a move for the part's first
// point or while the pen is up, else as a draw; dropped once the buffer holds
// POLYGON_LAST_POINT entries. Coordinates are truncated toward zero.
void AddPolygonPoint(HpglContext& ctx);

// Ends the open part: a lone point is removed; otherwise, unless the part
// already ends on its first point, a copy of the first point closes it (the
// current point moves there). The copy is an edge (POLYGON_CLOSING) when
// penDown, else a move: an open path ended with the pen up gets no closing
// edge. A new empty part is then opened when the buffer has room.
void ClosePolygonPart(HpglContext& ctx, bool penDown);

// ---- Commands ----
void PolygonModeCommand(HpglContext& ctx);    // PM
void EdgePolygon(HpglContext& ctx);           // EP
void FillPolygonCommand(HpglContext& ctx);    // FP
void EdgeRectangleAbsolute(HpglContext& ctx); // EA
void EdgeRectangleRelative(HpglContext& ctx); // ER
void FillRectangleAbsolute(HpglContext& ctx); // RA
void FillRectangleRelative(HpglContext& ctx); // RR
void EdgeWedge(HpglContext& ctx);             // EW
void FillWedge(HpglContext& ctx);             // WG

// The rectangle from the current point to (x, y), or to the current point
// plus (dx, dy) when relative, put into the buffer and edged or filled.
void Rectangle(HpglContext& ctx, bool relative, bool fill);
// The wedge of radius r about the current point, from the start angle over
// the sweep (degrees), put into the buffer and edged or filled.
void Wedge(HpglContext& ctx, bool fill);
