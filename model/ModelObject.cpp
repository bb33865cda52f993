#include "model/ModelObject.h"

#include <algorithm>
#include <cmath>

namespace {

bool Near(double a, double b, double tolerance)
{
    return std::fabs(a - b) < tolerance;
}

} // namespace

Material::Material(double red, double green, double blue)
    : display(red, green, blue), ambient(red, green, blue), diffuse(red, green, blue), shininess(0.1)
{
}

bool Material::Matches(const Material& other) const
{
    if (texture != other.texture || flag != other.flag)
        return false;
    const std::array<double, MATERIAL_COMPARED_VALUES> a = ComparedValues();
    const std::array<double, MATERIAL_COMPARED_VALUES> b = other.ComparedValues();
    for (int i = 0; i < MATERIAL_COMPARED_VALUES; ++i)
        if (!Near(a[i], b[i], MATERIAL_TOLERANCE))
            return false;
    return true;
}

std::array<double, MATERIAL_COMPARED_VALUES> Material::ComparedValues() const
{
    return {ambient.x,  ambient.y,  ambient.z,  diffuse.x,  diffuse.y, diffuse.z, specular.x,
            specular.y, specular.z, emissive.x, emissive.y, emissive.z, shininess, transparency};
}

std::vector<int> ModelObject::VertexMaterialsFromTriangles(int count) const
{
    std::vector<int> table(static_cast<size_t>(std::max(count, 0)), -1);
    const int usable = UsableTriangleCount();
    for (int t = 0; t < usable; ++t)
        for (int c = 0; c < 3; ++c) {
            const int v = triangles[t].Vertex(c);
            if (v >= 0 && v < count)
                table[static_cast<size_t>(v)] = triangleMaterials.Get(t);
        }
    return table;
}

void ModelObject::TriangleNormal(Vec3d& out, const Triangle& triangle) const
{
    const Vec3d& p0 = vertices.Get(triangle.v0);
    const Vec3d& p1 = vertices.Get(triangle.v1);
    const Vec3d& p2 = vertices.Get(triangle.v2);
    const Vec3d a(p0.x - p2.x, p0.y - p2.y, p0.z - p2.z);
    const Vec3d b(p1.x - p2.x, p1.y - p2.y, p1.z - p2.z);
    out.SetCross(a, b);
    out.Normalize();
}

int ModelObject::AddNormalRaw(double x, double y, double z)
{
    normals.GrowToIndex(normalCount).Set(x, y, z);
    return normalCount++;
}

int ModelObject::AddTexCoordRaw(float u, float v)
{
    Vec2f& slot = texCoords.GrowToIndex(texCoordCount);
    slot.u = u;
    slot.v = v;
    return texCoordCount++;
}

bool TriangleLink::IsReversed(int edge) const
{
    const TriangleLink* m = neighbour[edge];
    return m && m->triangle.Vertex(neighbourEdge[edge]) != triangle.Vertex(NextCorner(edge));
}
