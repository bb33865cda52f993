#pragma once

// A canonical text of a model, one element a line, numbers in their shortest
// exact form: for tests and for the dump tool of the 3D readers.
//
//   material 0: display 1 1 1 ambient .. diffuse .. specular .. emissive ..
//       shininess 0.1 transparency 0 flag 1 texture no repeat 1 1
//   style 0: material 1 width 0.5
//   object 0: material 1 flags 0
//   vertex 0: 0 0 0 [material m]
//   normal 0: 0 0 1
//   texcoord 0: 0.5 1
//   triangle 0: 0 1 2 normals 0 0 0 [texcoords 0 1 2] [material m]
//   line 0: style 0 flags 1 points 0 1 2

#include <string>

class ModelObject;
class PolygonData;

std::string DumpObject(const ModelObject& object);
// Materials, line styles, then every object with its number.
std::string DumpModel(const PolygonData& model);
