#pragma once

// The records of the polygonal model: one object's triangle mesh with its
// polylines, the materials and line styles the model shares between its
// objects, the mesh block a surface tessellation hands over, and the
// per-triangle adjacency links the normals and the renderers work on
// (model/Normals.h builds those). PolygonData (model/PolygonData.h) builds
// the rest; the 3D view and the writers read them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/Geometry.h"
#include "model/Matrix.h"
#include "shell/DynArray.h"
#include "shell/OwningList.h"

class RasterImage;

// Corner indices of one triangle: vertices counter-clockwise seen from the
// side it faces, and the normal of each corner (-1 none).
struct Triangle {
    int v0 = -1, v1 = -1, v2 = -1;
    int n0 = -1, n1 = -1, n2 = -1;

    int Vertex(int corner) const { return corner == 0 ? v0 : corner == 1 ? v1 : v2; }
    int& Vertex(int corner) { return corner == 0 ? v0 : corner == 1 ? v1 : v2; }
    int Normal(int corner) const { return corner == 0 ? n0 : corner == 1 ? n1 : n2; }
    int& Normal(int corner) { return corner == 0 ? n0 : corner == 1 ? n1 : n2; }
};

// Texture-coordinate indices of a triangle's corners (-1 none).
struct TriangleTexCoords {
    int t0 = -1, t1 = -1, t2 = -1;

    int TexCoord(int corner) const { return corner == 0 ? t0 : corner == 1 ? t1 : t2; }
};

constexpr int POLYLINE_CLOSED = 1;    // the last point joins the first; one point is a point
constexpr int POLYLINE_REVERSED = 2;  // a face loop takes the points backwards

// In an object the points are object vertex indices; in a face loop they are
// reader-side vertex numbers. Copying copies the point array.
struct PolyLine {
    DynArray<int> points;
    int pointCount = 0;
    int lineStyle = -1;
    int flags = 0;

    void SetReversed(bool on)
    {
        if (on)
            flags |= POLYLINE_REVERSED;
        else
            flags &= ~POLYLINE_REVERSED;
    }
};

// A line style ("attribute"); equal styles are shared.
struct LineStyle {
    int material = 0;
    double width = 0.0;
};

// One loop of a face (outer boundary or hole) while the face is collected.
struct LineGroup {
    DynArray<PolyLine> lines;
    int lineCount = 0;
};

// How far apart two materials' lighting values may lie and still match.
constexpr double MATERIAL_TOLERANCE = 1e-6;
// The lighting values compared: four colours, shininess and transparency.
constexpr int MATERIAL_COMPARED_VALUES = 14;

struct Material {
    Vec3d display;  // plain colour (polylines); min(1, ambient + diffuse) once in the table
    Vec3d ambient;
    Vec3d diffuse;
    Vec3d specular;
    Vec3d emissive;
    double shininess = 0.0;  // 0..1, the view multiplies it by 128
    double transparency = 0.0;
    uint8_t flag = 1;                     // 0: one-sided; part of equality
    std::shared_ptr<RasterImage> texture;  // shared by the materials that name one image file
    uint8_t repeatS = 1;                  // 1 repeats along u, 0 clamps
    uint8_t repeatT = 1;
    int glTexture = 0;                    // assigned by the 3D view

    Material() = default;
    // A plain colour: display, ambient and diffuse, shininess 0.1.
    Material(double red, double green, double blue);

    // Same texture and flag, every lighting channel, shininess and transparency
    // less than 1e-6 apart; display, repeat flags and glTexture do not count.
    bool Matches(const Material& other) const;
    // The values Matches compares within the tolerance: ambient, diffuse,
    // specular and emissive, then shininess and transparency.
    std::array<double, MATERIAL_COMPARED_VALUES> ComparedValues() const;
};

// The five mesh arrays of an object, also handed around on their own: a
// surface tessellation fills one (each array's count is its element count)
// and passes it to PolygonData::AddMesh.
struct MeshArrays {
    DynArray<Triangle> triangles;
    DynArray<TriangleTexCoords> triangleTexCoords;
    DynArray<Vec3d> vertices;
    DynArray<Vec3f> normals;
    DynArray<Vec2f> texCoords;
};

// An object's placement. Most objects are never moved, so the matrix is made
// only once one is set or edited; until then the placement reads as the
// identity. Reads as a Matrix3x4 wherever one is wanted.
class ObjectTransform {
public:
    ObjectTransform() = default;
    ObjectTransform(const ObjectTransform& other) { *this = other; }
    ObjectTransform(ObjectTransform&&) noexcept = default;
    ObjectTransform& operator=(const ObjectTransform& other)
    {
        if (this != &other)
            matrix_ = other.matrix_ ? std::make_unique<Matrix3x4>(*other.matrix_) : nullptr;
        return *this;
    }
    ObjectTransform& operator=(ObjectTransform&&) noexcept = default;
    ObjectTransform& operator=(const Matrix3x4& matrix)
    {
        Edit() = matrix;
        return *this;
    }

    const Matrix3x4& Get() const { return matrix_ ? *matrix_ : IDENTITY; }
    // Whether a matrix was ever set; without one the placement is the identity.
    bool HasMatrix() const { return matrix_ != nullptr; }
    operator const Matrix3x4&() const { return Get(); }
    // The matrix to change in place, made from the identity on first use.
    Matrix3x4& Edit()
    {
        if (!matrix_)
            matrix_ = std::make_unique<Matrix3x4>();
        return *matrix_;
    }

    void Apply(Vec3d& out, const Vec3d& in) const { Get().Apply(out, in); }
    void ApplyLinear(Vec3d& out, const Vec3d& in) const { Get().ApplyLinear(out, in); }
    void Compose(const Matrix3x4& other) { Edit().Compose(other); }
    void Scale(const Vec3d& s) { Edit().Scale(s); }

private:
    static constexpr Matrix3x4 IDENTITY{};
    std::unique_ptr<Matrix3x4> matrix_;
};

constexpr int OBJECT_SELECTED = 1;
constexpr int OBJECT_HIDDEN = 2;  // writers and renderers skip the object

class ModelObject : public ListNode {
public:
    ModelObject() = default;
    ~ModelObject() override = default;

    // A model may hold hundreds of thousands of objects: each int sits in
    // the tail padding of the array before it, which no_unique_address lets
    // it take (an array is a pointer and an int count).
    [[no_unique_address]] DynArray<Triangle> triangles;
    int triangleCount = 0;
    [[no_unique_address]] DynArray<Vec3d> vertices;  // object coordinates
    int vertexCount = 0;
    [[no_unique_address]] DynArray<Vec3f> normals;  // unit normals
    int normalCount = 0;
    [[no_unique_address]] DynArray<Vec2f> texCoords;
    int texCoordCount = 0;
    [[no_unique_address]] DynArray<PolyLine> lines;
    int lineCount = 0;
    [[no_unique_address]] DynArray<int> vertexMaterials;  // per vertex, only while material is -1 (-1 entries: none)
    int material = -1;  // the whole object's; -1 lets the per-vertex and per-triangle arrays decide
    [[no_unique_address]] DynArray<int> triangleMaterials;  // per triangle, only while material is -1
    int flags = 0;                                          // OBJECT_SELECTED, OBJECT_HIDDEN
    DynArray<TriangleTexCoords> triangleTexCoords;  // parallel to triangles while the object has texture coordinates
    ObjectTransform transform;  // applied to the vertices before the view transform

    // The elements there are: each count within its array, never below 0.
    int UsableVertexCount() const { return std::max(0, std::min(vertexCount, vertices.Count())); }
    int UsableTriangleCount() const { return std::max(0, std::min(triangleCount, triangles.Count())); }
    int UsableLineCount() const { return std::max(0, std::min(lineCount, lines.Count())); }

    // The object, its triangles or its vertices name a material.
    bool HasAnyMaterial() const { return material >= 0 || !triangleMaterials.IsEmpty() || !vertexMaterials.IsEmpty(); }

    void SetSelected(bool on)
    {
        if (on)
            flags |= OBJECT_SELECTED;
        else
            flags &= ~OBJECT_SELECTED;
    }

    // Unit normal (v0 - v2) x (v1 - v2); a zero vector stays zero. An index
    // outside the vertex array reads vertex 0 (a zero point when there is none).
    void TriangleNormal(Vec3d& out, const Triangle& triangle) const;

    // Per vertex of the first vertexCount, the material of the last triangle,
    // in order, that uses it; -1 for a vertex no triangle uses.
    std::vector<int> VertexMaterialsFromTriangles(int vertexCount) const;

    // Append without welding; return the new index.
    int AddNormalRaw(double x, double y, double z);
    int AddTexCoordRaw(float u, float v);

    // Removes the vertices flagged (one flag per vertex), the triangles and
    // polylines that use them, and their material entries, keeping the rest
    // in order; returns how many vertices went. For a closed object.
    int RemoveVertices(const std::vector<uint8_t>& removed);
};

// Edge e of a triangle runs from corner e to corner (e + 1) mod 3.
constexpr int NextCorner(int corner)
{
    return corner == 2 ? 0 : corner + 1;
}

constexpr int PrevCorner(int corner)
{
    return corner == 0 ? 2 : corner - 1;
}

// A link's flags for edge e, shifted left by e.
constexpr int LINK_DECIDED = 1;  // << e: the neighbour decided edge e
constexpr int LINK_CREASE = 8;   // << e: edge e is a crease
constexpr int LINK_FLAT = 64;    // << e: the faces at edge e are within about half a degree

// One per triangle of an object, in triangle order.
struct TriangleLink {
    Triangle triangle;
    TriangleLink* neighbour[3] = {nullptr, nullptr, nullptr};  // across edge e, null none
    int neighbourEdge[3] = {-1, -1, -1};                       // the neighbour's own number of that edge
    int flags = 0;
    Vec3d normal;      // unit face normal
    Vec3d viewNormal;  // the face normal in view coordinates, filled by the 3D view
    uint8_t edgeOn = 0;
    double angle[3] = {0.0, 0.0, 0.0};  // interior angles while smoothing; depth plane a, b, c in the renderers

    // Whether the neighbour across edge e runs that edge the same way (wound
    // against this triangle). Only for edges with a neighbour.
    bool IsReversed(int edge) const;
};

// The links of one object. They point at each other inside one block, so the
// array moves (the block goes with it) but is never copied or regrown.
class TriangleLinkArray {
public:
    TriangleLinkArray() = default;
    TriangleLinkArray(const TriangleLinkArray&) = delete;
    TriangleLinkArray& operator=(const TriangleLinkArray&) = delete;
    TriangleLinkArray(TriangleLinkArray&&) noexcept = default;
    TriangleLinkArray& operator=(TriangleLinkArray&&) noexcept = default;

    // count new links, the old ones discarded; 0 or less leaves none.
    void SetSize(int count) { links.SetSize(count); }
    int Count() const { return links.Count(); }
    bool IsEmpty() const { return links.IsEmpty(); }
    TriangleLink* Data() { return links.Data(); }
    const TriangleLink* Data() const { return links.Data(); }
    TriangleLink& operator[](int i) { return links[i]; }
    const TriangleLink& operator[](int i) const { return links[i]; }
    TriangleLink* begin() { return links.begin(); }
    TriangleLink* end() { return links.end(); }
    const TriangleLink* begin() const { return links.begin(); }
    const TriangleLink* end() const { return links.end(); }

private:
    DynArray<TriangleLink> links;
};
