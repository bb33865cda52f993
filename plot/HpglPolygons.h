#pragma once

// Polygon mode and fills. PM, EP, FP, FT, UF, RF and AC are skipped for now;
// what exists is the check by which other commands refuse polygon mode.

class HpglContext;

// In polygon mode: warns and gives true, and the command does nothing.
bool PolygonCheck(HpglContext& ctx);
