#include "import3d/VrmlPrimitiveNodes.h"

#include "import3d/VrmlAppearanceNodes.h"
#include "import3d/VrmlReader.h"
#include "model/ConeSurface.h"
#include "model/EllipseCurve.h"
#include "model/SphereSurface.h"
#include "shell/GlobalSettings.h"

#include <cmath>
#include <numbers>
#include <vector>

void VrmlBox::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"size", VrmlFieldType::SFVec3f, &size}};
    ScanFields(fields);
}

void VrmlCube::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"width", VrmlFieldType::SFFloat, &width},
        {"height", VrmlFieldType::SFFloat, &height},
        {"depth", VrmlFieldType::SFFloat, &depth},
    };
    ScanFields(fields);
}

void VrmlCone::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"bottomRadius", VrmlFieldType::SFFloat, &bottomRadius},
        {"height", VrmlFieldType::SFFloat, &height},
        {"side", VrmlFieldType::SFBool, &side},
        {"bottom", VrmlFieldType::SFBool, &bottom},
        {"parts", VrmlFieldType::Keyword, &parts},
    };
    ScanFields(fields);
}

void VrmlCylinder::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"bottom", VrmlFieldType::SFBool, &bottom},
        {"height", VrmlFieldType::SFFloat, &height},
        {"radius", VrmlFieldType::SFFloat, &radius},
        {"side", VrmlFieldType::SFBool, &side},
        {"top", VrmlFieldType::SFBool, &top},
        {"parts", VrmlFieldType::Keyword, &parts},
    };
    ScanFields(fields);
}

void VrmlSphere::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"radius", VrmlFieldType::SFFloat, &radius}};
    ScanFields(fields);
}

namespace {

// One face of a box: its normal (N0..N5), two triangles of corners
// (P0..P7) and of texture coordinates (T0..T3), as AddBox numbers them.
struct BoxFace {
    int normal;
    int vertices[2][3];
    int texCoords[2][3];
    int materialPosition;  // the Cube's per-face binding
};

constexpr BoxFace BOX_FACES[6] = {
    {0, {{0, 1, 2}, {0, 2, 3}}, {{0, 1, 2}, {0, 2, 3}}, 0},  // front (+z)
    {1, {{4, 7, 6}, {4, 6, 5}}, {{3, 0, 1}, {3, 1, 2}}, 1},  // back (-z)
    {2, {{0, 4, 5}, {0, 5, 1}}, {{3, 0, 1}, {3, 1, 2}}, 3},  // right (+x)
    {3, {{6, 7, 3}, {6, 3, 2}}, {{2, 3, 0}, {2, 0, 1}}, 2},  // left (-x)
    {4, {{2, 1, 5}, {2, 5, 6}}, {{3, 0, 1}, {3, 1, 2}}, 4},  // top (+y)
    {5, {{4, 3, 7}, {4, 0, 3}}, {{0, 2, 3}, {0, 1, 2}}, 5},  // bottom (-y)
};

// Eight corners, six normals, four texture coordinates when textured, and
// twelve triangles; faceMaterials[k] is the material of BOX_FACES[k].
void AddBox(VrmlReader& reader, const Vec3d& size, bool textured, const int (&faceMaterials)[6])
{
    PolygonData& model = reader.model;
    const double a = size.x / 2, b = size.y / 2, c = size.z / 2;
    reader.Spend(VrmlItem::Vertices, 8);
    reader.Spend(VrmlItem::Triangles, 12);
    if (reader.Measuring())
        return;
    int p[8];
    p[0] = model.AddVertex(a, -b, c, -1);
    p[1] = model.AddVertex(a, b, c, -1);
    p[2] = model.AddVertex(-a, b, c, -1);
    p[3] = model.AddVertex(-a, -b, c, -1);
    p[4] = model.AddVertex(a, -b, -c, -1);
    p[5] = model.AddVertex(a, b, -c, -1);
    p[6] = model.AddVertex(-a, b, -c, -1);
    p[7] = model.AddVertex(-a, -b, -c, -1);
    int n[6];
    n[0] = model.AddNormal(0, 0, 1);
    n[1] = model.AddNormal(0, 0, -1);
    n[2] = model.AddNormal(1, 0, 0);
    n[3] = model.AddNormal(-1, 0, 0);
    n[4] = model.AddNormal(0, 1, 0);
    n[5] = model.AddNormal(0, -1, 0);
    int t[4] = {-1, -1, -1, -1};
    if (textured) {
        t[0] = reader.AddTransformedTexCoord(1, 0);
        t[1] = reader.AddTransformedTexCoord(1, 1);
        t[2] = reader.AddTransformedTexCoord(0, 1);
        t[3] = reader.AddTransformedTexCoord(0, 0);
    }
    for (int f = 0; f < 6; ++f) {
        const BoxFace& face = BOX_FACES[f];
        const int normal = n[face.normal];
        for (int k = 0; k < 2; ++k) {
            const int(&v)[3] = face.vertices[k];
            const int(&tc)[3] = face.texCoords[k];
            model.AddTriangle(p[v[0]], p[v[1]], p[v[2]], normal, normal, normal, faceMaterials[f],
                              t[tc[0]], t[tc[1]], t[tc[2]]);
        }
    }
}

void TransformTexCoords(const VrmlReader& reader, MeshArrays& mesh)
{
    for (Vec2f& point : mesh.texCoords)
        reader.traversal.textureTransform.Apply(point, point);
}

// Counts a surface tessellation, then adds it.
void AddCountedMesh(VrmlReader& reader, const MeshArrays& mesh, int material)
{
    reader.Spend(VrmlItem::Vertices, mesh.vertices.Count());
    reader.Spend(VrmlItem::Triangles, mesh.triangles.Count());
    if (!reader.Measuring())
        reader.model.AddMesh(mesh, material);
}

// How a cap's points map to texture coordinates: s = x scale + 0.5 and
// t = z tScale + 0.5.
struct CapMapping {
    double sScale;
    double tScale;
};

CapMapping CapMappingOf(double radius, bool top)
{
    // A zero radius has every point at the centre of the texture.
    const double scale = radius != 0.0 ? 1.0 / (2.0 * radius) : 0.0;
    return {scale, top ? -scale : scale};
}

// A flat cap: the circle of the given radius about +y at height y, facing +y
// (top) or -y (bottom: its angle range swapped and walked backwards).
void AddCap(VrmlReader& reader, double radius, double y, bool top, bool textured, int material)
{
    EllipseCurve circle;
    circle.Set(Vec3d(0, y, 0), Vec3d(0, 1, 0), Vec3d(0, 0, radius), 1.0);
    circle.startAngle = top ? -std::numbers::pi : std::numbers::pi;
    circle.endAngle = -circle.startAngle;
    const bool reversed = !top;

    DynArray<Vec3d> points;
    circle.TessellateRange(points, circle.startAngle, circle.endAngle, 0.0, reversed,
                           globalSettings.tessellationStep);
    // The last point closes the circle onto the first.
    const int corners = points.Count() - 1;
    if (corners < 3)
        return;
    reader.Spend(VrmlItem::Vertices, corners);
    reader.Spend(VrmlItem::Triangles, corners - 2);
    if (reader.Measuring())
        return;
    PolygonData& model = reader.model;
    if (!textured) {
        model.AddCurvePolygon(circle, material, reversed);
        return;
    }
    const CapMapping mapping = CapMappingOf(radius, top);
    std::vector<int> vertices(static_cast<size_t>(corners));
    std::vector<int> texCoords(static_cast<size_t>(corners));
    for (int i = 0; i < corners; ++i) {
        const Vec3d& point = points[i];
        vertices[static_cast<size_t>(i)] = model.AddVertex(point.x, point.y, point.z, -1);
        texCoords[static_cast<size_t>(i)] =
            reader.AddTransformedTexCoord(static_cast<float>(point.x * mapping.sScale + 0.5),
                                          static_cast<float>(point.z * mapping.tScale + 0.5));
    }
    model.AddPolygon(vertices, {}, material, texCoords);
}

// The side of a cone (apex (0, h/2, 0), base circle of radius r at -h/2) or
// of a cylinder (halfAngle 0): the cross-section at height 0 has radius
// r/2 for the cone, and the surface narrows upwards by tan(halfAngle).
void AddSide(VrmlReader& reader, double sectionRadius, double height, double halfAngle, bool textured,
             int material)
{
    ConeSurface side;
    side.base.Set(Vec3d(0, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, sectionRadius), 1.0);
    side.base.startAngle = -std::numbers::pi;
    side.base.endAngle = std::numbers::pi;
    side.height0 = height / 2;
    side.height1 = -height / 2;
    side.sinHalfAngle = -std::sin(halfAngle);
    side.cosHalfAngle = std::cos(halfAngle);
    MeshArrays mesh;
    side.Tessellate(mesh, 0.0, false, textured, globalSettings.tessellationStep);
    if (textured)
        TransformTexCoords(reader, mesh);
    AddCountedMesh(reader, mesh, material);
}

// Per-part materials of VRML 1.0 (PER_PART and PER_PART_INDEXED): the
// material of part position k, or -1 for the object's. Without positions
// the parts keep the object's material.
class PartMaterials {
public:
    PartMaterials(VrmlReader& reader, ModelObject& object) : reader_(reader)
    {
        const int binding = reader.MaterialBindingValue();
        perPart_ = reader.version == 1 && (binding == VRML_PER_PART || binding == VRML_PER_PART_INDEXED) &&
                   reader.MaterialPositionsCurrent();
        if (perPart_)
            object.material = -1;
    }
    // Marks the position used: call only for parts that are drawn.
    int Take(int position) { return perPart_ ? reader_.TakePosition(position) : -1; }

private:
    VrmlReader& reader_;
    bool perPart_ = false;
};

} // namespace

void VrmlBox::Apply()
{
    ModelObject* object = reader.BeginShape();
    const int faces[6] = {-1, -1, -1, -1, -1, -1};
    AddBox(reader, size, reader.MaterialHasTexture(object->material), faces);
    reader.EndShape(VrmlShapeTransform::None);
}

void VrmlCube::Apply()
{
    ModelObject* object = reader.BeginShape();
    int faces[6] = {-1, -1, -1, -1, -1, -1};
    const int binding = reader.MaterialBindingValue();
    if (reader.version == 1 && binding >= VRML_PER_PART && binding <= VRML_PER_FACE_INDEXED &&
        reader.MaterialPositionsCurrent()) {
        object->material = -1;
        for (int f = 0; f < 6; ++f)
            faces[f] = reader.TakePosition(BOX_FACES[f].materialPosition);
    }
    AddBox(reader, Vec3d(width, height, depth), reader.TextureNodeCurrent(), faces);
    reader.EndShape(VrmlShapeTransform::VersionOne);
}

void VrmlCone::Apply()
{
    ModelObject* object = reader.BeginShape();
    reader.SetWelding(true);
    const bool textured = reader.ShapeTextured(*object);
    // In VRML 1.0 the parts keyword decides which parts are drawn.
    bool drawSide = side != 0, drawBottom = bottom != 0;
    if (reader.version == 1 && parts >= VRML_BOTTOM && parts <= VRML_ALL) {
        drawSide = parts != VRML_BOTTOM;
        drawBottom = parts != VRML_SIDES;
    }
    PartMaterials materials(reader, *object);
    if (drawBottom)
        AddCap(reader, bottomRadius, -height / 2, false, textured, materials.Take(1));
    if (drawSide) {
        double halfAngle = std::atan(bottomRadius / height);
        if (!std::isfinite(halfAngle))
            halfAngle = 0.0;  // no radius and no height
        AddSide(reader, bottomRadius / 2, height, halfAngle, textured, materials.Take(0));
    }
    reader.SetWelding(false);
    reader.EndShape(VrmlShapeTransform::VersionOne);
}

void VrmlCylinder::Apply()
{
    ModelObject* object = reader.BeginShape();
    reader.SetWelding(true);
    const bool textured = reader.ShapeTextured(*object);
    bool drawSide = side != 0, drawTop = top != 0, drawBottom = bottom != 0;
    if (reader.version == 1 && parts >= VRML_TOP && parts <= VRML_ALL) {
        drawSide = parts == VRML_SIDES || parts == VRML_ALL;
        drawTop = parts == VRML_TOP || parts == VRML_ALL;
        drawBottom = parts == VRML_BOTTOM || parts == VRML_ALL;
    }
    PartMaterials materials(reader, *object);
    if (drawTop)
        AddCap(reader, radius, height / 2, true, textured, materials.Take(1));
    if (drawBottom)
        AddCap(reader, radius, -height / 2, false, textured, materials.Take(2));
    if (drawSide)
        AddSide(reader, radius, height, 0.0, textured, materials.Take(0));
    reader.SetWelding(false);
    reader.EndShape(VrmlShapeTransform::VersionOne);
}

void VrmlSphere::Apply()
{
    ModelObject* object = reader.BeginShape();
    const bool textured = reader.ShapeTextured(*object);
    SphereSurface sphere;
    sphere.centre.Set(0, 0, 0);
    sphere.radius = radius;
    sphere.xAxis.Set(0, 0, 1);
    sphere.poleAxis.Set(0, 1, 0);
    MeshArrays mesh;
    sphere.Tessellate(mesh, 0.0, false, textured, globalSettings.tessellationStep);
    if (textured)
        TransformTexCoords(reader, mesh);
    AddCountedMesh(reader, mesh, -1);
    reader.EndShape(VrmlShapeTransform::VersionOne);
}
