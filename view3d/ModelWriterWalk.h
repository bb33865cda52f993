#pragma once

// What every 3D file writer shares: the ready test, the visible objects in
// list order, vertices and normals in view coordinates, the material of a
// triangle, range-checked reads of the model, and the files with their one
// failure message. A format supplies only what it writes of each object.

#include "model/Matrix.h"
#include "model/ModelObject.h"
#include "model/PolygonData.h"
#include "shell/OutputFile.h"
#include "view3d/ModelView.h"
#include "view3d/NormalTransform.h"

#include <string>

// One visible object as the writers see it.
class WrittenObject {
public:
    WrittenObject(const ModelObject& object, const ModelView& view);

    const ModelObject& object;

    // Vertex i in view coordinates: its object's transform, then the view's.
    // An index outside the array reads vertex 0.
    Vec3d Position(int vertex) const;
    // A stored normal (out of range: normal 0) or a computed one, in view coordinates.
    Vec3d Normal(int normal) const;
    Vec3d Normal(const Vec3d& normal) const { return normals_.Apply(normal); }
    // A stored normal as the text writers put it: single precision, and
    // components below 1e-6 in magnitude (a turned view's rounding) as 0.
    Vec3f TidyNormal(int normal) const;
    // Whether some triangle's corners differ in their normals; where none
    // does, the faces are flat and stand without.
    bool HasCornerNormals() const;
    // The object's material when it has one, else the triangle's, else that
    // of its first corner, else material 0.
    int TriangleMaterial(int triangle) const;

private:
    const ModelView& view_;
    NormalTransform normals_;
};

class ModelWriterWalk {
public:
    explicit ModelWriterWalk(const ModelView& view);

    // Each visible object, in list order.
    template <class Visit>
    void ForEachVisible(Visit&& visit) const
    {
        for (const ModelObject& object : model_.Objects())
            if (!(object.flags & OBJECT_HIDDEN))
                visit(WrittenObject(object, view_));
    }

    // Range-checked reads: an index outside the table reads entry 0 (or a
    // default entry when the table is empty); the model never grows.
    const Material& MaterialAt(int index) const { return model_.materials.Get(index); }
    // The entry such a read takes: the index inside the table, else 0.
    int MaterialIndex(int index) const { return index >= 0 && index < model_.materialCount ? index : 0; }
    const LineStyle& LineStyleAt(int index) const { return model_.lineStyles.Get(index); }

private:
    const ModelView& view_;
    const PolygonData& model_;
};

// The path as a text inside a file: CR and LF become blanks, so a name with
// a line break cannot break the file's lines.
std::string PathInText(const std::string& path);

// The ready test of every writer: false after "No drawing to export." (or
// silently after an earlier message, such as an input that failed to load).
bool HasModelToWrite(const ModelView& view);

// Opens the file at path, runs body(walk, file) and closes it. A file
// failure has shown its message once; the unfinished file is abandoned
// silently and a file that was there before stays. Any other fault abandons
// the file too and goes on up.
template <class File, class Body>
void RunModelWriter(ModelView& view, File& file, const std::string& path, Body&& body)
{
    if (!HasModelToWrite(view))
        return;
    try {
        file.Open(path);
        body(ModelWriterWalk(view), file);
        file.Close();
    } catch (const OutputFailure&) {
        file.CloseQuietly();
    } catch (...) {
        file.CloseQuietly();
        throw;
    }
}

// Through the view's text file, which outlives the writer.
template <class Body>
void WriteModelTextFile(ModelView& view, const std::string& path, Body&& body)
{
    RunModelWriter(view, view.outputFile, path, body);
}

// Through a binary file of the writer's own; a writer that patches what it
// wrote says so.
template <class Body>
void WriteModelBinaryFile(ModelView& view, const std::string& path, WriteOrder order, Body&& body)
{
    BinaryOutputFile file(order);
    RunModelWriter(view, file, path, body);
}
