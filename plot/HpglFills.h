#pragma once

// Filling the polygon buffer with the fill type FT chose: solid, hatching,
// cross-hatching, user gaps, shading and raster patterns, as hatch lines and
// dot records of the page.

#include <cstdint>

class HpglContext;

// What one fill did: the work its bounds (HpglLimits.h) hold in check.
struct FillWork {
    int64_t scanLines = 0;   // over all passes
    int64_t spans = 0;       // drawn as lines or searched for dots
    int64_t gridPoints = 0;  // grid points looked at inside the spans
    double spacing = 0.0;    // between scan lines of the last pass (a whole gap cycle for user gaps)
    double gridPitch = 0.0;  // of a dot fill, 0 for lines
};

// The dash phase of a hatch line starting offset units along the scan line
// from the anchor, for a pattern of this length in plotter units: the dashes
// line up with the anchor, half a pattern on on every other scan line. A
// pattern of no length has phase 0.
double HatchPatternPhase(double patternLength, double offset, bool oddLine);

// FP and the filled shapes (RA, RR, WG): fills the buffer; reads FP's
// optional fill method when readMethod.
void FillPolygon(HpglContext& ctx, bool readMethod);
// The same, telling what it did.
void FillPolygon(HpglContext& ctx, bool readMethod, FillWork& work);
