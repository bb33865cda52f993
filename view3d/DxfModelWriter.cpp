/*
 * Turns the visible objects into DXF text, a stream of group codes and values each on a line of
 * its own. WriteDxf hands WriteModelTextFile a callback that walks the objects and sends triangles
 * through PutFace and polylines through PutPolyline to PutLine. These start an entity with
 * PutEntityStart and add points with PutCorner. The helpers share one rule on line breaks: a
 * number is left without its newline, the next corner supplies it, and whoever writes the last
 * corner ends the line.
 */
#include "view3d/DxfModelWriter.h"

#include "model/Normals.h"
#include "platform/ProgramName.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"
#include "view3d/ModelWriterWalk.h"

namespace {

int DxfColor(const Material& material)
{
    return NearestDxfColor(material.display.x, material.display.y, material.display.z);
}

// Stops right after the colour number, so a PutCorner has to follow before anything else is
// written.
void PutEntityStart(TextOutputFile& file, const char* kind, int color)
{
    file.PutString("0\n");
    file.PutString(kind);
    file.PutString("\n8\n3D\n62\n");
    file.PutInt(color);
}

// One corner as its groups 1N, 2N and 3N.
void PutCorner(TextOutputFile& file, int n, const Vec3d& p)
{
    // One digit only, so n must lie in 0 to 9; n = 2 gives the codes 12, 22 and 32.
    const char digit = static_cast<char>('0' + n);
    const char x[] = {'\n', '1', digit, '\n', '\0'};
    const char y[] = {'\n', '2', digit, '\n', '\0'};
    const char z[] = {'\n', '3', digit, '\n', '\0'};
    file.PutString(x);
    file.PutDouble(p.x);
    file.PutString(y);
    file.PutDouble(p.y);
    file.PutString(z);
    file.PutDouble(p.z);
}

// Group 70: edges 1 and 2 stand for the first two, edges 3 and 4 both for the third.
int HiddenEdges(const TriangleLink& link)
{
    int value = 0;
    if (link.flags & (LINK_FLAT << 0))
        value |= 1;
    if (link.flags & (LINK_FLAT << 1))
        value |= 2;
    // Edge 3 joins the third corner to its copy and has no length; edge 4 is the triangle's real
    // third side. Flat first and third sides give 1 | 4 | 8 = 13.
    if (link.flags & (LINK_FLAT << 2))
        value |= 4 | 8;
    return value;
}

void PutFace(TextOutputFile& file, const WrittenObject& object, const TriangleLink& link, int color)
{
    PutEntityStart(file, "3DFACE", color);
    const Vec3d third = object.Position(link.triangle.v2);
    PutCorner(file, 0, object.Position(link.triangle.v0));
    PutCorner(file, 1, object.Position(link.triangle.v1));
    PutCorner(file, 2, third);
    PutCorner(file, 3, third);
    file.PutString("\n");
    if (const int hidden = HiddenEdges(link)) {
        file.PutString("70\n");
        file.PutInt(hidden);
        file.PutString("\n");
    }
}

void PutLine(TextOutputFile& file, const Vec3d& a, const Vec3d& b, int color)
{
    PutEntityStart(file, "LINE", color);
    PutCorner(file, 0, a);
    PutCorner(file, 1, b);
    file.PutString("\n");
}

void PutPolyline(TextOutputFile& file, const WrittenObject& object, const PolyLine& line, int color)
{
    const int n = line.pointCount;
    for (int k = 0; k + 1 < n; ++k)
        PutLine(file, object.Position(line.points.Get(k)), object.Position(line.points.Get(k + 1)), color);
    // Four points give three lines, and a closed line a fourth back to the start. The test on n
    // keeps an empty line from asking for point -1.
    if ((line.flags & POLYLINE_CLOSED) && n > 0)
        PutLine(file, object.Position(line.points.Get(n - 1)), object.Position(line.points.Get(0)), color);
}

}  // namespace

void ModelView::WriteDxf(const std::string& path)
{
    WriteModelTextFile(*this, path, [&](const ModelWriterWalk& walk, TextOutputFile& file) {
        file.PutString("999\n");
        file.PutString(PROGRAM_VERSION_TEXT);
        file.PutString(" ");
        file.PutString(PathInText(path));
        file.PutString("\n0\nSECTION\n2\nENTITIES\n");
        TriangleLinkArray links;
        walk.ForEachVisible([&](const WrittenObject& object) {
            const ModelObject& o = object.object;
            if (globalSettings.writerOption3d) {
                const int color = DxfColor(walk.MaterialAt(o.material < 0 ? 0 : o.material));
                for (int i = 0; i < o.vertexCount; ++i) {
                    PutEntityStart(file, "POINT", color);
                    PutCorner(file, 0, object.Position(i));
                    file.PutString("\n");
                }
                // Leaves only this object's callback, so the walk goes on; its faces and lines are
                // not written.
                return;
            }
            if (o.triangleCount > 0) {
                BuildTriangleLinks(o, links);
                // HiddenEdges reads the flat flags, so the links and their creases must be
                // complete before the first PutFace.
                ComputeCreaseEdges(o, links, globalSettings.creaseAngle);
                for (int i = 0; i < links.Count(); ++i)
                    PutFace(file, object, links[i], DxfColor(walk.MaterialAt(object.TriangleMaterial(i))));
            }
            for (int i = 0; i < o.lineCount; ++i) {
                const PolyLine& line = o.lines.Get(i);
                PutPolyline(file, object, line, DxfColor(walk.MaterialAt(walk.LineStyleAt(line.lineStyle).material)));
            }
        });
        file.PutString("0\nENDSEC\n0\nEOF\n");
    });
}
