#pragma once

// The bounding cube of a loaded model. The statistics text is
// PolygonData::FormatStatistics (defined with this unit).

#include "model/Geometry.h"

class PolygonData;

// The box of every object's vertices after its own transform (hidden objects
// included, the home transform not applied), returned as the cube around its
// centre with half the box diagonal on every axis. A model without vertices
// gives the cube of the empty box: centre 0, half-width sqrt(3) x 1e38.
Box3d& ComputeBoundingCube(const PolygonData& model, Box3d& out);
