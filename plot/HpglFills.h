#pragma once

// Filling the polygon buffer with the fill type FT chose: solid, hatching,
// cross-hatching, user gaps, shading and raster patterns, as hatch lines and
// dot records of the page.

class HpglContext;

// FP and the filled shapes (RA, RR, WG): fills the buffer; reads FP's
// optional fill method when readMethod.
void FillPolygon(HpglContext& ctx, bool readMethod);
