#include "view3d/IgesModelWriter.h"

#include "model/PolygonData.h"
#include "platform/ZafDate.h"
#include "plot/IgesRecords.h"
#include "shell/ColorTables.h"
#include "view3d/ModelWriterWalk.h"

#include <string>

namespace {

// The resolution the file claims, as a share of its largest coordinate.
constexpr double IGES_RESOLUTION_SHARE = 1e-6;

// The colour field of a triangle or line of material m: minus the first
// directory line of the material's colour definition. An index outside the
// table reads material 0, as every writer reads it, so the pointer always
// reaches a colour definition; with no materials there is none to reach.
int ColorPointer(const ModelWriterWalk& walk, const PolygonData& model, int material)
{
    if (model.materialCount <= 0)
        return 0;
    return -(2 * walk.MaterialIndex(material) + 1);
}

// The entities of the file in their order: every material's colour, then
// per visible object a bounded plane per triangle and a line per polyline
// segment. Both passes walk them alike.
void PutEntities(const ModelWriterWalk& walk, const PolygonData& model, IgesEntityWriter& entities)
{
    for (int m = 0; m < model.materialCount; ++m) {
        const Vec3d& c = walk.MaterialAt(m).display;
        const IgesEntityKind kind{314, IGES_STATUS_DEFINITION, 0, NearestIgesColor(c.x, c.y, c.z), 0, "COLOR"};
        entities.Put(kind, [&](std::string& text, int linesBefore, int entity) {
            return WriteIgesColor(text, c.x, c.y, c.z, linesBefore, entity);
        });
    }
    walk.ForEachVisible([&](const WrittenObject& object) {
        const ModelObject& o = object.object;
        // Without any material of its own an object's faces name no colour.
        const bool uncoloured = !o.HasAnyMaterial();
        for (int i = 0; i < o.triangleCount; ++i) {
            const Triangle& t = o.triangles.Get(i);
            const Vec3d corners[3] = {object.Position(t.v0), object.Position(t.v1), object.Position(t.v2)};
            Vec3d normal;
            o.TriangleNormal(normal, t);
            normal = object.Normal(normal);
            entities.Put({106, IGES_STATUS_DEPENDENT, 0, 0, 12, "CURVE"},
                         [&](std::string& text, int linesBefore, int entity) {
                             return WriteIgesCopiousData(text, corners, linesBefore, entity);
                         });
            const int color = uncoloured ? 0 : ColorPointer(walk, model, object.TriangleMaterial(i));
            entities.Put({108, 0, 0, color, 1, "PLANE"}, [&](std::string& text, int linesBefore, int entity) {
                return WriteIgesPlane(text, normal, corners[0], linesBefore, entity);
            });
        }
        for (int i = 0; i < o.lineCount; ++i) {
            const PolyLine& line = o.lines.Get(i);
            const IgesEntityKind kind{110, 0, 1, ColorPointer(walk, model, walk.LineStyleAt(line.lineStyle).material), 0,
                                      "LINE"};
            auto segment = [&](int a, int b) {
                const Vec3d start = object.Position(line.points.Get(a));
                const Vec3d end = object.Position(line.points.Get(b));
                entities.Put(kind, [&](std::string& text, int linesBefore, int entity) {
                    return WriteIgesLine(text, start, end, linesBefore, entity);
                });
            };
            const int n = line.pointCount;
            for (int k = 0; k + 1 < n; ++k)
                segment(k, k + 1);
            if ((line.flags & POLYLINE_CLOSED) && n > 0)
                segment(n - 1, 0);
        }
    });
}

}  // namespace

void ModelView::WriteIges(const std::string& path)
{
    const ZafDateData date = ZafDateData::Now();
    WriteModelTextFile(*this, path, [&](const ModelWriterWalk& walk, TextOutputFile& file) {
        const PolygonData& model = Model();
        IgesLines lines(file);
        IgesCounters counters;
        PutIgesStartSection(lines);
        // Resolution and largest coordinate come from the bounding cube's
        // upper x, whatever its sign.
        const double largest = model.homeBox.xmax;
        PutIgesGlobalSection(lines, counters, PathInText(path), date, largest * IGES_RESOLUTION_SHARE, largest);
        for (IgesPass pass : {IgesPass::Directory, IgesPass::Parameter}) {
            IgesEntityWriter entities(lines, counters, pass);
            PutEntities(walk, model, entities);
        }
        PutIgesTerminateSection(lines, counters);
    });
}
