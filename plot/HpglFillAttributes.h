#pragma once

// Fill attributes: FT chooses the fill type with its hatch spacing and angle,
// UF the user gaps of hatching, RF the raster patterns and AC the corner that
// hatch lines and pattern grids are aligned to. They only store state; the
// fills of RA, RR, WG and FP read it.

class HpglContext;

void FillType(HpglContext& ctx);              // FT
void UserFillGaps(HpglContext& ctx);          // UF
void RasterFillDefinition(HpglContext& ctx);  // RF
void AnchorCorner(HpglContext& ctx);          // AC
