#pragma once

// Triangle adjacency, crease and flat edges, and the corner normals an object
// gets when it is closed: given normals completed with face normals, or
// smoothed normals from fans of faces that meet within the crease angle.

#include "model/Geometry.h"
#include "model/ModelObject.h"

// Faces are smoothly joined when the dot product of their normals is at
// least this: |cos(creaseAngle)|, so 149 degrees acts as 31.
double CreaseCosine(double creaseAngleDegrees);
