#include "model/ModelDump.h"

#include <algorithm>
#include <charconv>

#include "model/PolygonData.h"

namespace {

template <class Real>
void AppendReal(std::string& text, Real value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

// Vec3d or Vec3f, each component in the shortest form of its own type.
template <class Vec>
void AppendVec(std::string& text, const Vec& v)
{
    AppendReal(text, v.x);
    text += ' ';
    AppendReal(text, v.y);
    text += ' ';
    AppendReal(text, v.z);
}

void AppendObject(std::string& text, const ModelObject& object, int number)
{
    text += "object " + std::to_string(number) + ": material " + std::to_string(object.material) + " flags " +
            std::to_string(object.flags) + "\n";
    for (int i = 0; i < std::min(object.vertexCount, object.vertices.Count()); ++i) {
        text += "vertex " + std::to_string(i) + ": ";
        AppendVec(text, object.vertices[i]);
        if (i < object.vertexMaterials.Count())
            text += " material " + std::to_string(object.vertexMaterials[i]);
        text += '\n';
    }
    for (int i = 0; i < std::min(object.normalCount, object.normals.Count()); ++i) {
        text += "normal " + std::to_string(i) + ": ";
        AppendVec(text, object.normals[i]);
        text += '\n';
    }
    for (int i = 0; i < std::min(object.texCoordCount, object.texCoords.Count()); ++i) {
        text += "texcoord " + std::to_string(i) + ": ";
        AppendReal(text, object.texCoords[i].u);
        text += ' ';
        AppendReal(text, object.texCoords[i].v);
        text += '\n';
    }
    for (int i = 0; i < std::min(object.triangleCount, object.triangles.Count()); ++i) {
        const Triangle& t = object.triangles[i];
        text += "triangle " + std::to_string(i) + ": " + std::to_string(t.v0) + ' ' + std::to_string(t.v1) + ' ' +
                std::to_string(t.v2) + " normals " + std::to_string(t.n0) + ' ' + std::to_string(t.n1) + ' ' +
                std::to_string(t.n2);
        if (i < object.triangleTexCoords.Count()) {
            const TriangleTexCoords& tt = object.triangleTexCoords[i];
            text += " texcoords " + std::to_string(tt.t0) + ' ' + std::to_string(tt.t1) + ' ' +
                    std::to_string(tt.t2);
        }
        if (i < object.triangleMaterials.Count())
            text += " material " + std::to_string(object.triangleMaterials[i]);
        text += '\n';
    }
    for (int i = 0; i < std::min(object.lineCount, object.lines.Count()); ++i) {
        const PolyLine& line = object.lines[i];
        text += "line " + std::to_string(i) + ": style " + std::to_string(line.lineStyle) + " flags " +
                std::to_string(line.flags) + " points";
        for (int j = 0; j < std::min(line.pointCount, line.points.Count()); ++j)
            text += ' ' + std::to_string(line.points[j]);
        text += '\n';
    }
}

} // namespace

std::string DumpObject(const ModelObject& object)
{
    std::string text;
    AppendObject(text, object, 0);
    return text;
}

std::string DumpModel(const PolygonData& model)
{
    std::string text;
    for (int i = 0; i < std::min(model.materialCount, model.materials.Count()); ++i) {
        const Material& m = model.materials[i];
        text += "material " + std::to_string(i) + ": display ";
        AppendVec(text, m.display);
        text += " ambient ";
        AppendVec(text, m.ambient);
        text += " diffuse ";
        AppendVec(text, m.diffuse);
        text += " specular ";
        AppendVec(text, m.specular);
        text += " emissive ";
        AppendVec(text, m.emissive);
        text += " shininess ";
        AppendReal(text, m.shininess);
        text += " transparency ";
        AppendReal(text, m.transparency);
        text += " flag " + std::to_string(m.flag) + (m.texture ? " texture yes" : " texture no") + " repeat " +
                std::to_string(m.repeatS) + ' ' + std::to_string(m.repeatT) + '\n';
    }
    for (int i = 0; i < std::min(model.lineStyleCount, model.lineStyles.Count()); ++i) {
        text += "style " + std::to_string(i) + ": material " + std::to_string(model.lineStyles[i].material) +
                " width ";
        AppendReal(text, model.lineStyles[i].width);
        text += '\n';
    }
    int number = 0;
    for (const ModelObject& object : model.Objects())
        AppendObject(text, object, number++);
    return text;
}
