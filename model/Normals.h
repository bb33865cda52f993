#pragma once

// Triangle adjacency, crease and flat edges, and the corner normals an object
// gets when it is closed: given normals completed with face normals, or
// smoothed normals from fans of faces that meet within the crease angle.

#include "model/Geometry.h"
#include "model/PolygonData.h"

// Edge e of a triangle runs from corner e to corner (e + 1) mod 3.
constexpr int LINK_DECIDED = 1;  // << e: the neighbour decided edge e
constexpr int LINK_CREASE = 8;   // << e: edge e is a crease
constexpr int LINK_FLAT = 64;    // << e: the faces at edge e are within about half a degree

// One per triangle of an object, in triangle order.
struct TriangleLink {
    Triangle triangle;
    TriangleLink* neighbour[3] = {nullptr, nullptr, nullptr};  // across edge e, null none
    int neighbourEdge[3] = {-1, -1, -1};                       // the neighbour's own number of that edge
    int flags = 0;
    Vec3d normal;      // unit face normal
    Vec3d viewNormal;  // the face normal in view coordinates, filled by the 3D view
    uint8_t edgeOn = 0;
    double angle[3] = {0.0, 0.0, 0.0};  // interior angles while smoothing; depth plane a, b, c in the renderers

    // Whether the neighbour across edge e runs that edge the same way (wound
    // against this triangle). Only for edges with a neighbour.
    bool IsReversed(int edge) const;
};

// Faces are smoothly joined when the dot product of their normals is at
// least this: |cos(creaseAngle)|, so 149 degrees acts as 31.
double CreaseCosine(double creaseAngleDegrees);
