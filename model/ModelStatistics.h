#pragma once

// What a 3D reader reports of the model it loaded: the bounding cube that
// becomes the home box, and the statistics text of its info text.

#include <string>

#include "model/Geometry.h"

class PolygonData;

// The box of every object's vertices after its own transform (hidden objects
// included, the home transform not applied), returned as the cube around its
// centre with half the box diagonal on every axis. A model without vertices
// gives the cube of the empty box: centre 0, half-width sqrt(3) x 1e38.
Box3d& ComputeBoundingCube(const PolygonData& model, Box3d& out);

// The "Polygonal data sizes" text: counts and byte sizes of the materials,
// line styles, vertices, normals, triangles, polylines and objects, and the
// total, one row a line.
std::string FormatStatistics(const PolygonData& model);
