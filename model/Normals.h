#pragma once

// Triangle adjacency, crease and flat edges, and the corner normals an object
// gets when it is closed: given normals completed with face normals, or
// smoothed normals from fans of faces that meet within the crease angle.

#include <functional>
#include <vector>

#include "model/Geometry.h"
#include "model/ModelObject.h"

// Where the normals of an object being closed go: takes an unnormalised
// normal and returns its object index, -1 for one too short to keep. The
// builder passes its AddNormal, which may share the normal by direction bin.
using NormalSink = std::function<int(double x, double y, double z)>;

// Faces are smoothly joined when the dot product of their normals is at
// least this: |cos(creaseAngle)|, so 149 degrees acts as 31.
double CreaseCosine(double creaseAngleDegrees);

// Sizes links to the object's triangle count and fills each with its
// triangle and the neighbour across every edge (first come, first served;
// none on a border), flags 0.
void BuildTriangleLinks(const ModelObject& object, TriangleLinkArray& links);

// The working arrays of BuildTriangleLinks, kept by a caller that links many
// objects so that each object costs what it holds, not a fresh allocation.
struct TriangleLinkScratch {
    // An edge (lo, hi) of a triangle, kept in lo's run: lo is the run's.
    struct EdgeUse {
        int hi, triangle;
    };

    std::vector<size_t> runStart;
    std::vector<EdgeUse> uses;
};
void BuildTriangleLinks(const ModelObject& object, TriangleLinkArray& links, TriangleLinkScratch& scratch);

// Gives every link its unit face normal and, per edge with a neighbour not
// decided yet, the crease bit (the faces meet beyond the crease angle, in
// degrees; the neighbour's edge is then decided) or the flat bit.
void ComputeCreaseEdges(const ModelObject& object, TriangleLinkArray& links, double creaseAngleDegrees);

// For an object with given normals: a triangle missing one takes its face
// normal (or +z when degenerate) at all three corners; one facing away from
// its normals is turned. The normal array is then shrunk to its count.
void CompleteGivenNormals(ModelObject& object, const NormalSink& addNormal);

// For an object without normals: every corner gets the angle-weighted mean
// of the face normals in its fan, the faces around its vertex that meet
// within the crease angle (degrees), one normal per fan and orientation.
void SmoothNormals(ModelObject& object, double creaseAngleDegrees, const NormalSink& addNormal);
