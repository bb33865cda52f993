#pragma once

// The GiD mesh model writer (`ModelView::WriteGidMesh`): one MESH block of
// three-node triangles a visible object, its nodes and elements numbered
// from 1 in every block.
