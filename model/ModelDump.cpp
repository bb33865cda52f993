/*
 * Writes a model or a single object as text by appending to one string, from number helpers up
 * through vectors and transforms to whole objects and the model. The form chosen at construction
 * decides both how numbers are printed and whether counts, transforms and view pairs appear.
 * Stored counts are held against the real array lengths before elements are read, so a count
 * larger than its array cannot lead the loops past the end. Indices are printed as stored, -1
 * included.
 */
#include "model/ModelDump.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "model/PolygonData.h"
#include "shell/RasterImage.h"

namespace {

// The text only grows and is never reset, so each dump uses a new Dumper and reads the text at the
// end.
class Dumper {
public:
    explicit Dumper(ModelDumpForm form) : full_(form == ModelDumpForm::Full) {}

    std::string text;

    void Real(double value)
    {
        // Nine significant digits do not tell all doubles apart: 0.1 + 0.2 prints as 0.3 here, but
        // as 0.30000000000000004 in the shortest form. The result is far shorter than 64
        // characters, so the returned length is the length written.
        char buffer[64];
        if (full_) {
            text.append(buffer, static_cast<size_t>(std::snprintf(buffer, sizeof buffer, "%.9g", value)));
            return;
        }
        // Without a format argument to_chars writes the fewest digits that read back as the same
        // value. It adds no terminating zero, so the length has to come from result.ptr.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text.append(buffer, result.ptr);
    }
    // A float in its own shortest form, so 0.1f reads 0.1.
    void Real(float value)
    {
        // Widening is harmless at nine digits, where 0.1f reads 0.100000001, but in the shortest
        // form it would give 0.10000000149011612; hence the separate float conversion below.
        if (full_) {
            Real(static_cast<double>(value));
            return;
        }
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text.append(buffer, result.ptr);
    }

    // The component type picks the Real overload, so double and float vectors each get their own
    // shortest form.
    template <class Vec>
    void Vector(const Vec& v)
    {
        Real(v.x);
        text += ' ';
        Real(v.y);
        text += ' ';
        Real(v.z);
    }

    // Leaves the line open, because the home and view lines go on with a box.
    void Transform(const Matrix3x4& m)
    {
        text += "t ";
        Vector(m.t);
        text += " x ";
        Vector(m.X);
        text += " y ";
        Vector(m.Y);
        text += " z ";
        Vector(m.Z);
    }

    // Puts a space before each value, so the caller writes its label without one after it.
    void Box(const Box3d& box)
    {
        for (double value : {box.xmin, box.xmax, box.ymin, box.ymax, box.zmin, box.zmax}) {
            text += ' ';
            Real(value);
        }
    }

    // The global qualifier is needed because inside this class the plain name means this method.
    void Material(const ::Material& m, int number)
    {
        text += "material " + std::to_string(number) + ": display ";
        Vector(m.display);
        text += " ambient ";
        Vector(m.ambient);
        text += " diffuse ";
        Vector(m.diffuse);
        text += " specular ";
        Vector(m.specular);
        text += " emissive ";
        Vector(m.emissive);
        text += " shininess ";
        Real(m.shininess);
        text += " transparency ";
        Real(m.transparency);
        text += " flag " + std::to_string(m.flag);
        // The short form tells only whether there is a texture; the size is read from the image in
        // the full form alone.
        if (!m.texture)
            text += " texture no";
        else if (full_)
            text += " texture " + std::to_string(m.texture->width) + 'x' + std::to_string(m.texture->height);
        else
            text += " texture yes";
        text += " repeat " + std::to_string(m.repeatS) + ' ' + std::to_string(m.repeatT);
        // The 3D view assigns this number, so it says nothing about the model's content and stays
        // out of the short form.
        if (full_)
            text += " gl " + std::to_string(m.glTexture);
        text += '\n';
    }

    void Object(const ModelObject& object, int number)
    {
        const std::string n = std::to_string(number);
        text += "object " + n + ": material " + std::to_string(object.material) + " flags " +
                std::to_string(object.flags);
        // These counts are printed unclamped, unlike the loops below: a vertexCount of 10 over an
        // array of 8 shows "vertices 10" followed by eight vertex lines.
        if (full_) {
            text += " vertices " + std::to_string(object.vertexCount) + " normals " +
                    std::to_string(object.normalCount) + " texcoords " + std::to_string(object.texCoordCount) +
                    " triangles " + std::to_string(object.triangleCount) + " lines " +
                    std::to_string(object.lineCount);
            text += "\ntransform " + n + ": ";
            Transform(object.transform);
        }
        text += '\n';
        // Vertices are in object coordinates; the transform is printed in the full form but not
        // applied.
        for (int i = 0; i < object.UsableVertexCount(); ++i) {
            text += "vertex " + std::to_string(i) + ": ";
            Vector(object.vertices[i]);
            // The material array may be empty or shorter than the vertices, so it is checked for
            // each vertex and the suffix is left out past its end.
            if (i < object.vertexMaterials.Count())
                text += " material " + std::to_string(object.vertexMaterials[i]);
            text += '\n';
        }
        // A negative count makes the bound negative, and the loop does not run.
        for (int i = 0; i < std::min(object.normalCount, object.normals.Count()); ++i) {
            text += "normal " + std::to_string(i) + ": ";
            Vector(object.normals[i]);
            text += '\n';
        }
        for (int i = 0; i < std::min(object.texCoordCount, object.texCoords.Count()); ++i) {
            text += "texcoord " + std::to_string(i) + ": ";
            Real(object.texCoords[i].u);
            text += ' ';
            Real(object.texCoords[i].v);
            text += '\n';
        }
        for (int i = 0; i < object.UsableTriangleCount(); ++i) {
            const Triangle& t = object.triangles[i];
            text += "triangle " + std::to_string(i) + ": " + std::to_string(t.v0) + ' ' + std::to_string(t.v1) + ' ' +
                    std::to_string(t.v2) + " normals " + std::to_string(t.n0) + ' ' + std::to_string(t.n1) + ' ' +
                    std::to_string(t.n2);
            // Texture corners and materials have arrays of their own, each tested separately, so a
            // triangle line can carry either suffix, both or neither.
            if (i < object.triangleTexCoords.Count()) {
                const TriangleTexCoords& tt = object.triangleTexCoords[i];
                text += " texcoords " + std::to_string(tt.t0) + ' ' + std::to_string(tt.t1) + ' ' +
                        std::to_string(tt.t2);
            }
            if (i < object.triangleMaterials.Count())
                text += " material " + std::to_string(object.triangleMaterials[i]);
            text += '\n';
        }
        for (int i = 0; i < object.UsableLineCount(); ++i) {
            const PolyLine& line = object.lines[i];
            // The flags are printed as one number, so a line both closed and reversed shows 3.
            text += "line " + std::to_string(i) + ": style " + std::to_string(line.lineStyle) + " flags " +
                    std::to_string(line.flags) + " points";
            for (int j = 0; j < std::min(line.pointCount, line.points.Count()); ++j)
                text += ' ' + std::to_string(line.points[j]);
            text += '\n';
        }
    }

    void Model(const PolygonData& model)
    {
        // The clamped counts serve the header line as well as the loops, so here the header agrees
        // with the lines that follow.
        const int materials = std::min(model.materialCount, model.materials.Count());
        const int styles = std::min(model.lineStyleCount, model.lineStyles.Count());
        if (full_) {
            text += "model: objects " + std::to_string(model.Objects().Count()) + " materials " + std::to_string(materials) +
                    " styles " + std::to_string(styles) + '\n';
        }
        for (int i = 0; i < materials; ++i)
            Material(model.materials[i], i);
        for (int i = 0; i < styles; ++i) {
            text += "style " + std::to_string(i) + ": material " + std::to_string(model.lineStyles[i].material) +
                    " width ";
            Real(model.lineStyles[i].width);
            text += '\n';
        }
        // An object's number is its position in the list, counted here because the object does not
        // store one.
        int number = 0;
        for (const ModelObject& object : model.Objects())
            Object(object, number++);
        if (full_) {
            text += "home: ";
            Transform(model.homeTransform);
            text += " box";
            Box(model.homeBox);
            // The leading line break ends the home line.
            text += "\nview: ";
            Transform(model.viewTransform);
            text += " box";
            Box(model.viewBox);
            text += '\n';
        }
    }

private:
    bool full_;
};

}  // namespace

std::string DumpObject(const ModelObject& object, ModelDumpForm form)
{
    // A lone object is always numbered 0, and its material and style numbers stay bare indices,
    // since the tables they point into belong to the model.
    Dumper dumper(form);
    dumper.Object(object, 0);
    return dumper.text;
}

std::string DumpModel(const PolygonData& model, ModelDumpForm form)
{
    Dumper dumper(form);
    dumper.Model(model);
    return dumper.text;
}
