/*
 * Writes the visible objects' triangles as text: the walk's callback puts out all vertices of an
 * object, then its triangles, which refer to them by number; polylines are not written.
 */
#include "view3d/GidModelWriter.h"

#include "view3d/ModelWriterWalk.h"

void ModelView::WriteGidMesh(const std::string& path)
{
    WriteModelTextFile(*this, path, [&](const ModelWriterWalk& walk, TextOutputFile& file) {
        walk.ForEachVisible([&](const WrittenObject& object) {
            const ModelObject& o = object.object;
            file.PutString("MESH dimension 3 ElemType Triangle Nnode 3\nCoordinates\n");
            for (int i = 0; i < o.vertexCount; ++i) {
                file.PutInt(i + 1);
                file.PutString(" ");
                file.PutDouble3(object.Position(i));
                file.PutString("\n");
            }
            file.PutString("End Coordinates\n\nElements\n");
            for (int j = 0; j < o.triangleCount; ++j) {
                const Triangle& t = o.triangles.Get(j);
                file.PutInt(j + 1);
                // Vertex v was written as node v + 1, so a triangle 0, 1, 2 becomes 1 2 3.
                // Vertices no triangle uses are listed too, which keeps the two numberings in
                // step.
                for (int v : {t.v0, t.v1, t.v2}) {
                    file.PutString(" ");
                    file.PutInt(v + 1);
                }
                file.PutString("\n");
            }
            file.PutString("End Elements\n\n");
        });
    });
}
