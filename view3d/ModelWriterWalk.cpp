/*
 * Gives the model writers each object's geometry as the view shows it. A walk builds one
 * WrittenObject per visible object, which maps vertices through two transforms in turn and normals
 * through a NormalTransform set up once. It holds references to the object and the view, so both
 * must outlive it.
 */
#include "view3d/ModelWriterWalk.h"

#include "model/ModelReader.h"
#include "shell/ErrorReport.h"

#include <cmath>

WrittenObject::WrittenObject(const ModelObject& written, const ModelView& view)
    : object(written), view_(view), normals_(written.transform, view.viewTransform)
{
}

Vec3d WrittenObject::Position(int vertex) const
{
    Vec3d p;
    object.transform.Apply(p, object.vertices.Get(vertex));
    view_.viewTransform.Apply(p, p);
    return p;
}

Vec3d WrittenObject::Normal(int normal) const
{
    const Vec3f& n = object.normals.Get(normal);
    return normals_.Apply(Vec3d{n.x, n.y, n.z});
}

Vec3f WrittenObject::TidyNormal(int normal) const
{
    const Vec3d n = Normal(normal);
    const auto tidy = [](double c) { return std::fabs(c) < 1e-6 ? 0.0f : static_cast<float>(c); };
    return Vec3f{tidy(n.x), tidy(n.y), tidy(n.z)};
}

bool WrittenObject::HasCornerNormals() const
{
    // Indices are compared, not vectors: corners 4, 4, 7 count as differing even if normals 4 and
    // 7 are equal.
    for (int i = 0; i < object.triangleCount; ++i) {
        const Triangle& t = object.triangles.Get(i);
        if (t.n0 != t.n1 || t.n0 != t.n2)
            return true;
    }
    return false;
}

int WrittenObject::TriangleMaterial(int triangle) const
{
    // Material 0 counts as the object's own; only a negative index falls through to the
    // triangle's.
    if (object.material >= 0)
        return object.material;
    if (!object.triangleMaterials.IsEmpty())
        return object.triangleMaterials.Get(triangle);
    if (!object.vertexMaterials.IsEmpty())
        return object.vertexMaterials.Get(object.triangles.Get(triangle).v0);
    return 0;
}

ModelWriterWalk::ModelWriterWalk(const ModelView& view) : view_(view), model_(view.Model()) {}

std::string PathInText(const std::string& path)
{
    std::string text = path;
    // Characters are replaced one for one, so CR LF gives two blanks.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

bool HasModelToWrite(const ModelView& view)
{
    if (view.Ready())
        return true;
    ShowNoDrawingToExport();
    return false;
}
