#pragma once

// Models built by hand for the model writer tests: each object as plain
// lists handed to the builder, and the unit cube.

#include "model/ModelObject.h"
#include "model/PolygonData.h"

#include <array>
#include <vector>

namespace modeltest {

struct ShapeLine {
    std::vector<int> points;
    int material = 0;
    bool closed = false;
};

// One object for the builder. Triangle materials, normals and texture
// corners are per triangle when given; normals and texture coordinates as
// numbered here.
struct ObjectShape {
    std::vector<Vec3d> points;
    std::vector<std::array<int, 3>> triangles;
    std::vector<int> triangleMaterials;  // empty: material for every triangle
    std::vector<Vec3d> normals;
    std::vector<std::array<int, 3>> triangleNormals;  // empty: the model smooths its own
    std::vector<Vec2f> texCoords;
    std::vector<std::array<int, 3>> triangleTexCoords;  // -1 corners: untextured
    std::vector<ShapeLine> lines;
    int material = -1;
    bool hidden = false;
    Matrix3x4 transform;
};

// The shape as one object of the model being loaded.
inline ModelObject& AddObject(PolygonData& model, const ObjectShape& shape)
{
    ModelObject* object = model.BeginObject();
    for (const Vec3d& p : shape.points)
        model.AddVertexFrom(p);
    for (const Vec3d& n : shape.normals)
        model.AddNormal(n.x, n.y, n.z);
    for (const Vec2f& t : shape.texCoords)
        model.AddTexCoord(t.u, t.v);
    for (size_t i = 0; i < shape.triangles.size(); ++i) {
        const auto& v = shape.triangles[i];
        const auto none = std::array<int, 3>{-1, -1, -1};
        const auto n = shape.triangleNormals.empty() ? none : shape.triangleNormals[i];
        const auto t = shape.triangleTexCoords.empty() ? none : shape.triangleTexCoords[i];
        const int m = shape.triangleMaterials.empty() ? shape.material : shape.triangleMaterials[i];
        model.AddTriangle(v[0], v[1], v[2], n[0], n[1], n[2], m, t[0], t[1], t[2]);
    }
    for (const ShapeLine& line : shape.lines)
        model.AddPolyline(line.points, line.material, 0.0, line.closed ? POLYLINE_CLOSED : 0);
    object->transform = shape.transform;
    if (shape.hidden)
        object->flags |= OBJECT_HIDDEN;
    model.EndObject();
    return *object;
}

// The shapes as the objects of a model whose load has begun (its materials
// in), and the load ended.
inline void BuildModel(PolygonData& model, const std::vector<ObjectShape>& shapes)
{
    for (const ObjectShape& shape : shapes)
        AddObject(model, shape);
    model.EndLoad();
}

// The corners of the unit cube, corner i at (i & 1, i >> 1 & 1, i >> 2 & 1).
inline std::vector<Vec3d> CubePoints()
{
    std::vector<Vec3d> points;
    for (int i = 0; i < 8; ++i)
        points.push_back({double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)});
    return points;
}

// The twelve triangles of the cube above, facing out.
inline const std::vector<std::array<int, 3>> CUBE_TRIANGLES = {
    {0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
    {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5},
};

}  // namespace modeltest
