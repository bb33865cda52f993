#pragma once

// The VRML 2.0 model writer (`ModelView::WriteVrml2`): one Group a visible
// object, one Shape a run of triangles (or polylines) of one material. An
// object's coordinates, normals and texture coordinates are defined in its
// first shape (c, n, t + the object's number) and used by the later ones;
// each material is defined once (mat + its index, its texture tex + the
// index) and used by name afterwards.
