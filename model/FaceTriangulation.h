#pragma once

// Planar faces bounded by an outer loop and holes: the collected loops become
// rings in one working plane, each hole is joined to the outer ring by a
// bridge (the shortest connection from a hole node to an outer node that
// crosses no loop edge), and the single ring goes to the ear clipper. The
// builder side is PolygonData::BeginFace .. TriangulateFace.

#include "model/Geometry.h"
#include "model/PolygonLoop.h"
#include "shell/DynArray.h"

// Puts every ring into the working plane of ring 0 (the first collected loop)
// with its box, moves the outer ring (the first whose box holds all others)
// to 0, and orients them: a clockwise outer ring mirrors the whole face, and
// a hole that then runs counter-clockwise is reversed. Where a node of a hole
// lies on an edge of the outer ring, or the other way round, the edge gets a
// copy of it, so that loops that touch meet at nodes.
void PrepareFaceRings(DynArray<PolygonLoop>& rings);

// Joins every hole (rings 1 and up) it can into ring 0. A bridged hole's nodes
// move into ring 0, which then runs ... p, d, the rest of the hole, d', p',
// the node after p ..., the primed nodes being copies; a hole with no
// crossing-free bridge stays in its own ring.
void BridgeHoles(DynArray<PolygonLoop>& rings);

// Whether segment ab meets segment cd (x as u, y as v), ends included;
// parallel segments meet when they lie on one line and their ranges overlap.
bool IntersectSegmentsOverlap(const Vec2d& a, const Vec2d& b, const Vec2d& c, const Vec2d& d);
