#pragma once

// Helpers for the model builder tests: models made from tables of points and
// triangles, and the triangles of the open object read back as corner lists.

#include <array>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "model/PolygonData.h"
#include "shell/GlobalSettings.h"

namespace modeltest {

using Corners = std::array<int, 3>;

// The model's object when it has exactly one, else null.
inline const ModelObject* OnlyObject(const PolygonData& model)
{
    return model.Objects().Count() == 1 ? model.Objects().First() : nullptr;
}

// The model's one object; throws when there is not exactly one, which fails
// the one test where a null reference would end them all.
inline const ModelObject& TheOnlyObject(const PolygonData& model)
{
    const ModelObject* object = OnlyObject(model);
    if (!object)
        throw std::runtime_error("not one object but " + std::to_string(model.Objects().Count()));
    return *object;
}

// The model's objects, in order.
inline std::vector<const ModelObject*> ObjectList(const PolygonData& model)
{
    std::vector<const ModelObject*> objects;
    for (const ModelObject& object : model.Objects())
        objects.push_back(&object);
    return objects;
}

// The triangles of an object as vertex index triples, in order.
inline std::vector<Corners> TriangleCorners(const ModelObject& object)
{
    std::vector<Corners> corners;
    for (int i = 0; i < object.triangleCount; ++i) {
        const Triangle& t = object.triangles[i];
        corners.push_back({t.v0, t.v1, t.v2});
    }
    return corners;
}

// Signed area of triangle t in the xy plane (positive counter-clockwise).
inline double SignedAreaXY(const ModelObject& object, const Triangle& t)
{
    const Vec3d& a = object.vertices[t.v0];
    const Vec3d& b = object.vertices[t.v1];
    const Vec3d& c = object.vertices[t.v2];
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Unsigned area of triangle t in space.
inline double Area3d(const ModelObject& object, const Triangle& t)
{
    const Vec3d& a = object.vertices[t.v0];
    const Vec3d& b = object.vertices[t.v1];
    const Vec3d& c = object.vertices[t.v2];
    Vec3d n;
    n.SetCross(Vec3d(b.x - a.x, b.y - a.y, b.z - a.z), Vec3d(c.x - a.x, c.y - a.y, c.z - a.z));
    return 0.5 * std::sqrt(n.LengthSquared());
}

inline double ShoelaceArea(const std::vector<Vec3d>& points)
{
    double sum = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3d& a = points[i];
        const Vec3d& b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5 * sum;
}

// A model in its load with one open object holding the given vertices (one
// reader-side number per point, so corner numbers are vertex indices).
struct OpenModel {
    PolygonData model;

    explicit OpenModel(const std::vector<Vec3d>& points, bool weld = false)
    {
        model.BeginLoad();
        model.weldVertices = weld ? 1 : 0;
        model.BeginObject();
        for (const Vec3d& p : points)
            model.AddVertexFrom(p);
    }

    ModelObject& Object() { return *model.currentObject; }

    std::vector<int> Numbers(int count) const
    {
        std::vector<int> numbers;
        for (int i = 0; i < count; ++i)
            numbers.push_back(i);
        return numbers;
    }
};

inline std::vector<Vec3d> PointsXY(std::initializer_list<std::array<double, 2>> xy)
{
    std::vector<Vec3d> points;
    for (const auto& p : xy)
        points.emplace_back(p[0], p[1], 0.0);
    return points;
}

// The unit cube into the open object: vertex x + 2y + 4z at (x, y, z), and
// twelve triangles wound outwards, two per face (-z, +z, -y, +y, -x, +x).
inline std::vector<int> AddUnitCube(PolygonData& model, int material = -1)
{
    std::vector<int> v;
    for (int i = 0; i < 8; ++i)
        v.push_back(model.AddVertex(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    const Corners faces[12] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                               {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (const Corners& f : faces)
        model.AddTriangle(v[f[0]], v[f[1]], v[f[2]], -1, -1, -1, material);
    return v;
}

// Sets the crease angle for one test.
class CreaseAngleScope : public harness::SettingScope<double> {
public:
    explicit CreaseAngleScope(double degrees) : SettingScope(&GlobalSettings::creaseAngle, degrees) {}
};

// Sets the tessellation step for one test.
class TessellationStepScope : public harness::SettingScope<double> {
public:
    explicit TessellationStepScope(double degrees) : SettingScope(&GlobalSettings::tessellationStep, degrees) {}
};

// The settings' default tessellation step (degrees), the one the builder
// passes to its curves.
inline const double DEFAULT_STEP = GlobalSettings{}.tessellationStep;

} // namespace modeltest
