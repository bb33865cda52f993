#pragma once

// Finds, among the points already stored for the open object, one within a
// small tolerance of a new point, so the builder can weld equal vertices and
// texture coordinates. Only point indices are stored; coordinates are read
// from the source object's arrays.

#include <cstdint>
#include <vector>

#include "shell/DynArray.h"

class ModelObject;

// A stored point. Links are indices into the table's node array, -1 for none;
// a node's children hang in one sibling chain ordered by their code.
struct WeldNode {
    int next = -1;
    int firstChild = -1;
    uint8_t childMask = 0;  // bit (128 >> code) per child present
    uint8_t code = 0;       // this node's code below its parent
    int pointIndex = -1;
};

// A node of the running search and the children it has still to visit.
struct WeldStackEntry {
    int node = -1;
    uint8_t remaining = 0;
};

class WeldTable {
public:
    enum Kind : uint8_t {
        KIND_VERTICES = 0,   // 3D points of ModelObject::vertices
        KIND_TEXCOORDS = 1,  // 2D points of ModelObject::texCoords
    };

    explicit WeldTable(Kind kind) : kind(kind) {}
    WeldTable(const WeldTable&) = delete;
    WeldTable& operator=(const WeldTable&) = delete;

    ModelObject* source = nullptr;
    Kind kind;
    double tolerance = 1e-6;  // half-width of the match box on every axis

    // Stores point i of the source object.
    void Insert(int pointIndex);

    // A stored point whose every coordinate lies within the tolerance (bounds
    // included), or -1. A 2D table ignores z. Of several candidates, the first
    // met depth-first wins: a node before its children, children by ascending
    // code, so points inserted earlier along the path win.
    int Find(double x, double y, double z) const;

    // Deletes every node; source and tolerance stay.
    void Clear();

    int NodeCount() const { return static_cast<int>(nodes.size()); }

private:
    struct Point {
        double x, y, z;
    };

    Point PointOf(int pointIndex) const;
    int ChildCode(const Point& p, const Point& q) const;

    std::vector<WeldNode> nodes;  // nodes[0] is the root
    mutable DynArray<WeldStackEntry> stack;
};
