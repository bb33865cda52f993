#pragma once

// A binary Computer Graphics Metafile (ISO/IEC 8632-3) of one picture, built
// call by call: a colour table of at most 256 entries, fill, edge, marker and
// line attributes, and rectangles, markers and two-point lines in picture
// units (0 to width - 1 by 0 to height - 1). Each call appends its elements
// in call order; WriteCgmImage writes the whole metafile at once.

#include <cstdio>
#include <memory>

struct CgmImage;

// Null when width or height is below 1.
CgmImage* CreateCgmImage(int width, int height);
void DestroyCgmImage(CgmImage* image);

// An image that is destroyed with its owner.
struct CgmImageDeleter {
    void operator()(CgmImage* image) const { DestroyCgmImage(image); }
};
using CgmImagePtr = std::unique_ptr<CgmImage, CgmImageDeleter>;

// The next colour table entry (the first 16 get 0 to 15); -1 when the table
// holds 256 entries or a component lies outside 0 to 255.
int AllocateCgmColor(CgmImage* image, int red, int green, int blue);
// The lowest entry with exactly these components; -1 when none.
int FindCgmColor(const CgmImage* image, int red, int green, int blue);

// Attributes of the shapes that follow; 0 when a value is refused (a type
// outside 1 to 5, a style outside 0, 1, 3, 4, a hatch outside 1 to 6, a
// size or width below 0 or above 32767, the reach of the metafile's reals, a
// colour not allocated), else 1.
int SetCgmFillAttributes(CgmImage* image, int style, int color, int hatch);
int SetCgmEdgeAttributes(CgmImage* image, int type, int width, int color, int visible);
int SetCgmMarkerAttributes(CgmImage* image, int type, int size, int color);
int SetCgmLineAttributes(CgmImage* image, int type, int width, int color);

// Shapes; 0 when a point lies outside the picture, else 1.
int DrawCgmRectangle(CgmImage* image, int x1, int y1, int x2, int y2);
int DrawCgmMarker(CgmImage* image, int x, int y);
int DrawCgmLine(CgmImage* image, int x1, int y1, int x2, int y2);

// Writes the metafile to an open file, which stays open: 1, or 0 when a
// write fails.
int WriteCgmImage(const CgmImage* image, FILE* file);
