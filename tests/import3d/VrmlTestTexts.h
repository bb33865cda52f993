#pragma once

// The VRML texts the reader tests build their files from, for the tests on
// tiny files and for those through the built program alike.

#include <string>

namespace vrmltest {

inline const std::string V1 = "#VRML V1.0 ascii\n";
inline const std::string V2 = "#VRML V2.0 utf8\n";

// VRML 2.0: one triangle with corners (0,0,0), (1,0,0), (0,1,0) as a shape.
inline const std::string TRIANGLE =
    "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } }\n";

// The same triangle shape with the appearance fields given.
inline std::string TriangleWith(const std::string& appearance)
{
    return "Shape { appearance Appearance { " + appearance +
           " } geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
           "coordIndex [ 0 1 2 -1 ] } }\n";
}

// VRML 1.0: the triangle's coordinates once, then any number of faces that use them.
inline const std::string COORDS1 = "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n";
inline const std::string FACE1 = "IndexedFaceSet { coordIndex [ 0 1 2 -1 ] }\n";

}  // namespace vrmltest
