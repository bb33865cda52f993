// The software renderer's line procedures: points, wireframe, edges and hidden line.
#include "model/ModelReader.h"
#include "model/EdgeRecord.h"
#include "model/Normals.h"
#include "shell/GlobalSettings.h"
#include "view3d/HiddenLineEdges.h"
#include "view3d/ModelView.h"
#include "view3d/NormalTransform.h"
#include "view3d/RenderTarget.h"

#include <vector>

namespace {

// No material yet: the first one met differs from it.
constexpr int NO_MATERIAL = -2;

bool HasTriangleMaterials(const ModelObject& object)
{
    return !object.triangleMaterials.IsEmpty();
}

bool HasVertexMaterials(const ModelObject& object)
{
    return !object.vertexMaterials.IsEmpty();
}

// The material an edge of a triangle is drawn in (modes 1 to 3): the
// object's, the triangle's, then its first corner's; else the one in use.
int EdgeMaterial(const ModelObject& object, int triangle, int corner, int inUse)
{
    // An object material of 0 or more overrides all others. Corner materials are asked before
    // triangle materials, so an object carrying both draws the edge in its corner's.
    if (object.material >= 0)
        return object.material;
    if (HasVertexMaterials(object))
        return object.vertexMaterials.Get(object.triangles.Get(triangle).Vertex(corner));
    if (HasTriangleMaterials(object))
        return object.triangleMaterials.Get(triangle);
    return inUse;
}

}  // namespace

// Draws each visible object's vertices and then its polyline points, projecting them one at a time
// without the projection caches.
bool ModelView::RenderPoints(const Box2i& rect, RenderTarget& target)
{
    FitToOutput(rect);
    const PolygonData& model = Model();
    int current = NO_MATERIAL;
    const auto colourFor = [&](int material) {
        // The colour is handed to the target only when it changes, so a run of points in one
        // material sets it once.
        if (material != current) {
            target.SetPointColour(MaterialLineColor(material));
            current = material;
        }
    };
    for (const ModelObject& object : model.Objects()) {
        if (object.flags & OBJECT_HIDDEN)
            continue;
        const Matrix3x4 m = ObjectToView(object);
        const auto drawVertex = [&](int index) {
            Vec3d p;
            m.Apply(p, object.vertices.Get(index));
            // Points outside the visible box in x or y are dropped, while those on its border are
            // kept; depth is not tested.
            if (p.x >= visibleBox.xmin && p.x <= visibleBox.xmax && p.y >= visibleBox.ymin && p.y <= visibleBox.ymax)
                target.Point(ScreenPoint(p.x, p.y));
        };

        // Without any material the object's vertices are skipped, and just the polyline points
        // below are drawn.
        if (object.HasAnyMaterial()) {
            std::vector<int> vertexMaterial;
            // Triangle materials are turned into one entry per vertex; when present they win over
            // vertexMaterials.
            if (object.material < 0 && HasTriangleMaterials(object))
                vertexMaterial = object.VertexMaterialsFromTriangles(object.vertexCount);
            for (int v = 0; v < object.vertexCount; ++v) {
                if (object.material >= 0)
                    colourFor(object.material);
                else if (!vertexMaterial.empty())
                    colourFor(vertexMaterial[static_cast<size_t>(v)]);
                else
                    colourFor(object.vertexMaterials.Get(v));
                drawVertex(v);
            }
        }

        for (int i = 0; i < object.lineCount; ++i) {
            const PolyLine& line = object.lines.Get(i);
            colourFor(model.lineStyles.Get(line.lineStyle).material);
            for (int k = 0; k < line.pointCount; ++k)
                drawVertex(line.points.Get(k));
        }
    }
    return true;
}

// Draws the triangle edges of visible objects that have a material, with no regard to creases or
// depth. Links are built anew for each object, so decided bits do not carry over from an earlier
// draw.
bool ModelView::RenderWireframe(const Box2i& rect, RenderTarget& target)
{
    FitToOutput(rect);
    const PolygonData& model = Model();
    MaterialPen pen(*this, target, 0);
    TriangleLinkArray links;
    for (const ModelObject& object : model.Objects()) {
        if (object.flags & OBJECT_HIDDEN)
            continue;
        if (object.HasAnyMaterial()) {
            BuildTriangleLinks(object, links);
            if (object.material >= 0)
                pen.Use(object.material);
            for (int t = 0; t < links.Count(); ++t) {
                TriangleLink& link = links[t];
                if (object.material < 0 && HasTriangleMaterials(object))
                    pen.Use(object.triangleMaterials.Get(t));
                for (int k = 2; k >= 0; --k) {
                    if (link.flags & (LINK_DECIDED << k))
                        continue;
                    if (object.material < 0 && !HasTriangleMaterials(object))
                        pen.Use(object.vertexMaterials.Get(link.triangle.Vertex(k)));
                    DrawModelEdge(object, link.triangle.Vertex(k), link.triangle.Vertex(NextCorner(k)), target);
                    // Marking the neighbour's side keeps a shared edge from being drawn twice: two
                    // triangles joined at one edge have six sides but give five lines, the shared
                    // one in the colour of the triangle met first.
                    if (TriangleLink* other = link.neighbour[k])
                        other->flags |= LINK_DECIDED << link.neighbourEdge[k];
                }
            }
        }
        DrawPolyLines(model, object, pen);
    }
    return true;
}

bool ModelView::RenderEdges(const Box2i& rect, RenderTarget& target)
{
    FitToOutput(rect);
    const PolygonData& model = Model();
    MaterialPen pen(*this, target, 0);
    if (edgeCache.empty())
        edgeCache.resize(static_cast<size_t>(model.Objects().Count()));
    size_t index = 0;
    for (const ModelObject& object : model.Objects()) {
        // The index advances for hidden objects too, so each cache slot stays with its object.
        const size_t i = index++;
        if ((object.flags & OBJECT_HIDDEN) || i >= edgeCache.size())
            continue;
        TriangleLinkArray& links = edgeCache[i];
        // Links and creases are built when an object is first drawn and kept for later draws,
        // until DropProjectionCaches clears edgeCache.
        if (links.IsEmpty()) {
            BuildTriangleLinks(object, links);
            ComputeCreaseEdges(object, links, globalSettings.creaseAngle);
        }
        const NormalTransform normals(object.transform, viewTransform);
        // All view normals are set before any edge is tested, because EdgeRuleSelects reads the
        // neighbour's, which may stand later in the array.
        for (TriangleLink& link : links)
            link.viewNormal = normals.Apply(link.normal);

        if (object.material >= 0)
            pen.Use(object.material);
        for (int t = 0; t < links.Count(); ++t) {
            TriangleLink& link = links[t];
            if (object.material < 0 && HasTriangleMaterials(object))
                pen.Use(object.triangleMaterials.Get(t));
            for (int k = 2; k >= 0; --k) {
                // Decided bits stay in the cached links between draws. The walk order is fixed, so
                // the side that marked its neighbour before is asked first again and compares the
                // new normals.
                if (!EdgeRuleSelects(link, k))
                    continue;
                if (object.material < 0 && HasVertexMaterials(object))
                    pen.Use(object.vertexMaterials.Get(link.triangle.Vertex(k)));
                DrawModelEdge(object, link.triangle.Vertex(k), link.triangle.Vertex(NextCorner(k)), target);
            }
        }
        DrawPolyLines(model, object, pen);
    }
    return true;
}

bool ModelView::RenderHiddenLine(const Box2i& rect, RenderTarget& target)
{
    FitToOutput(rect);
    // Build comes before project, and both before ClipEdge, which searches the trees that
    // ProjectObjects fills. Both return early when their results still stand.
    BuildProjectedObjects();
    ProjectObjects();
    // Pens are made only for what is drawn: a change of material waits
    // until an edge of it is drawn.
    MaterialPen pen(*this, target, 0);

    EdgeRecord edge;
    edge.hidden.Reserve(EDGE_RECORD_INTERVALS);
    for (ProjectedObject& record : projectedObjects) {
        const ModelObject* object = record.object;
        if (!object || (object->flags & OBJECT_HIDDEN))
            continue;
        // Starts from the pen's material, which EdgeMaterial hands back for an object that has
        // none of its own.
        int wanted = pen.Current();
        for (int t = 0; t < record.links.Count(); ++t) {
            TriangleLink& link = record.links[t];
            for (int k = 2; k >= 0; --k) {
                if (!EdgeRuleSelects(link, k))
                    continue;
                // A crease's neighbour may hide it; a smooth edge's may not.
                const TriangleLink* spared = (link.flags & (LINK_CREASE << k)) ? nullptr : link.neighbour[k];
                edge.Set(link.triangle.Vertex(k), link.triangle.Vertex(NextCorner(k)), &link, spared,
                         record.vertices);
                // A wholly covered edge is skipped before the pen is touched.
                if (ClipEdge(edge))
                    continue;
                wanted = EdgeMaterial(*object, t, k, wanted);
                pen.Use(wanted);
                DrawVisiblePieces(edge, target);
            }
        }
    }

    // Polylines come last, clipped against the same trees and reusing the edge record and the pen.
    DrawHiddenPolyLines(edge, pen);
    return true;
}
