#pragma once

// The edges a line drawing of the model shows: creases, boundaries and the
// silhouettes of the current view. ModelView's BuildProjectedObjects,
// ProjectObjects and ClipEdge (in HiddenLineEdges.cpp) keep the projected
// geometry and cut an edge where nearer triangles cover it.

struct TriangleLink;

// The reserve of the one edge record that serves a whole hidden-line pass.
constexpr int EDGE_RECORD_INTERVALS = 100;

// The edge rule for edge e of a link: false when the neighbour decides it
// (or decided it already); true for a crease, a boundary, or a silhouette
// (the two faces' view normals turn opposite ways, or one is seen edge-on
// and the other not). A shared edge marks the neighbour's side as decided,
// so each is looked at once.
bool EdgeRuleSelects(TriangleLink& link, int edge);
