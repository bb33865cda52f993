/*
 * Compares materials, derives vertex materials and face normals from triangles, appends normals
 * and texture coordinates, tests winding across an edge, and removes vertices. An object keeps a
 * count beside most of its arrays, and the two may differ, so loops run to the usable count and
 * code that adds or removes elements updates both. Elements refer to each other by index, which is
 * why removing vertices means renumbering triangles and polylines as well.
 */
#include "model/ModelObject.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The counts take the arrays' padding: the list links, eight arrays and the
// transform, nothing more.
static_assert(sizeof(ModelObject) <= sizeof(ListNode) + 8 * sizeof(DynArray<int>) + sizeof(ObjectTransform));

namespace {

// The comparison is strict and fails for NaN, and infinity minus infinity is NaN, so a material
// with a value that is not finite does not match even itself.
bool Near(double a, double b, double tolerance)
{
    return std::fabs(a - b) < tolerance;
}

} // namespace

Material::Material(double red, double green, double blue)
    : display(red, green, blue), ambient(red, green, blue), diffuse(red, green, blue), shininess(0.1)
{
}

// Matching does not carry over: with values 0, 0.8e-6 and 1.6e-6 in one channel, each neighbouring
// pair matches but the outer two do not. Textures are compared by pointer, so two separate images
// with equal pixels differ.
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
    // Four colours of three values and two scalars make the 14; a value added here needs the
    // constant raised too.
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
            // A later triangle overwrites an earlier one: if triangles 0 and 1 have materials 2
            // and 5 and share vertex 3, entry 3 ends as 5. Corners outside the table are skipped.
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
    // Both edges start at v2. For corners (1, 0, 0), (0, 1, 0) and the origin the cross product is
    // (0, 0, 1), facing the side from which they run counter-clockwise.
    const Vec3d a(p0.x - p2.x, p0.y - p2.y, p0.z - p2.z);
    const Vec3d b(p1.x - p2.x, p1.y - p2.y, p1.z - p2.z);
    out.SetCross(a, b);
    out.Normalize();
}

int ModelObject::AddNormalRaw(double x, double y, double z)
{
    // Room for one triangle's corners first, as the builder gives vertices.
    normals.GrowToIndex(normalCount, 3).Set(x, y, z);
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
    // Triangles wound alike run a shared edge in opposite directions, so the neighbour's edge
    // should start where this one ends. Across edge 0 of (0, 1, 2), neighbour (1, 0, 3) starts at
    // 1 and is not reversed, while (0, 1, 3) starts at 0 and is.
    const TriangleLink* m = neighbour[edge];
    return m && m->triangle.Vertex(neighbourEdge[edge]) != triangle.Vertex(NextCorner(edge));
}

int ModelObject::RemoveVertices(const std::vector<uint8_t>& removed)
{
    // Vertices past the flags are kept.
    const int count = UsableVertexCount();
    // Maps old index to new, -1 for a removed vertex: flags 0, 1, 0 give 0, -1, 1.
    std::vector<int> moved(static_cast<size_t>(count), -1);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (static_cast<size_t>(i) < removed.size() && removed[static_cast<size_t>(i)])
            continue;
        moved[static_cast<size_t>(i)] = kept;
        // Packing in place works because kept never passes i, so no unread vertex is overwritten.
        vertices[kept] = vertices[i];
        if (i < vertexMaterials.Count())
            vertexMaterials[kept] = vertexMaterials[i];
        ++kept;
    }
    const int gone = count - kept;
    if (gone == 0)
        return 0;
    // An index outside the old vertices also maps to -1, so whatever uses it is dropped too.
    const auto movedVertex = [&moved](int v) {
        return v >= 0 && v < static_cast<int>(moved.size()) ? moved[static_cast<size_t>(v)] : -1;
    };
    vertexCount = kept;
    vertices.Resize(kept);
    // An empty array must stay empty, because HasAnyMaterial takes a filled one to mean that
    // materials are present.
    if (!vertexMaterials.IsEmpty())
        vertexMaterials.Resize(kept);

    int triangle = 0;
    for (int i = 0; i < UsableTriangleCount(); ++i) {
        // Only the vertex indices change. The normal indices stay valid because normals and
        // texture coordinates are not packed, even when nothing uses them any more.
        Triangle t = triangles[i];
        t.v0 = movedVertex(t.v0);
        t.v1 = movedVertex(t.v1);
        t.v2 = movedVertex(t.v2);
        if (t.v0 < 0 || t.v1 < 0 || t.v2 < 0)
            continue;
        triangles[triangle] = t;
        if (i < triangleMaterials.Count())
            triangleMaterials[triangle] = triangleMaterials[i];
        if (i < triangleTexCoords.Count())
            triangleTexCoords[triangle] = triangleTexCoords[i];
        ++triangle;
    }
    triangleCount = triangle;
    triangles.Resize(triangle);
    if (!triangleMaterials.IsEmpty())
        triangleMaterials.Resize(triangle);
    if (!triangleTexCoords.IsEmpty())
        triangleTexCoords.Resize(triangle);

    int line = 0;
    for (int i = 0; i < UsableLineCount(); ++i) {
        PolyLine& from = lines[i];
        bool whole = true;
        // Renumbers in place and stops at the first lost point; the half-changed polyline is then
        // dropped whole. One without points is kept.
        for (int k = 0; k < std::min(from.pointCount, from.points.Count()) && whole; ++k) {
            from.points[k] = movedVertex(from.points[k]);
            whole = from.points[k] >= 0;
        }
        if (!whole)
            continue;
        // Skips moving a polyline onto itself, which could lose its points.
        if (line != i)
            lines[line] = std::move(from);
        ++line;
    }
    lineCount = line;
    lines.Resize(line);
    return gone;
}
