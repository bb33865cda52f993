#include "model/ModelObject.h"

#include <cmath>

namespace {

bool Near(double a, double b, double tolerance)
{
    return std::fabs(a - b) < tolerance;
}

bool NearVec(const Vec3d& a, const Vec3d& b, double tolerance)
{
    return Near(a.x, b.x, tolerance) && Near(a.y, b.y, tolerance) && Near(a.z, b.z, tolerance);
}

} // namespace

Material::Material(double red, double green, double blue)
    : display(red, green, blue), ambient(red, green, blue), diffuse(red, green, blue), shininess(0.1)
{
}

bool Material::Matches(const Material& other) const
{
    return texture == other.texture && flag == other.flag && NearVec(ambient, other.ambient, MATERIAL_TOLERANCE) &&
           NearVec(diffuse, other.diffuse, MATERIAL_TOLERANCE) &&
           NearVec(specular, other.specular, MATERIAL_TOLERANCE) &&
           NearVec(emissive, other.emissive, MATERIAL_TOLERANCE) &&
           Near(shininess, other.shininess, MATERIAL_TOLERANCE) &&
           Near(transparency, other.transparency, MATERIAL_TOLERANCE);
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
    const int next = edge == 2 ? 0 : edge + 1;
    return m && m->triangle.Vertex(neighbourEdge[edge]) != triangle.Vertex(next);
}
