#pragma once

// A canonical text of a model, one element a line: for tests and for the
// dump tool of the 3D readers. By default numbers are in their shortest
// exact form and only the elements are shown:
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
//
// The full form ("%.9g" numbers) adds the counts, each material's texture
// size and GL name, each object's counts and transform, and the home and
// default view pairs:
//
//   model: objects 1 materials 1 styles 0
//   material 0: ... texture 64x32 repeat 1 1 gl 0
//   object 0: material 0 flags 0 vertices 8 normals 6 texcoords 0 triangles 12 lines 0
//   transform 0: t 0 0 0 x 1 0 0 y 0 1 0 z 0 0 1
//   home: t .. x .. y .. z .. box xmin xmax ymin ymax zmin zmax
//   view: t .. x .. y .. z .. box ..

#include <string>

class ModelObject;
class PolygonData;

enum class ModelDumpForm {
    Elements,  // shortest numbers, the elements alone
    Full,      // "%.9g" numbers, with counts, transforms and the view pairs
};

std::string DumpObject(const ModelObject& object, ModelDumpForm form = ModelDumpForm::Elements);
// Materials, line styles, then every object with its number.
std::string DumpModel(const PolygonData& model, ModelDumpForm form = ModelDumpForm::Elements);
