/*
 * Projects the model's objects into view space and cuts edges where triangles cover them.
 * BuildProjectedObjects makes one record per object with its triangle links, ProjectObjects fills
 * in view coordinates and two levels of box trees, and ClipEdge searches those trees for an edge.
 * They must run in that order; a new build raises rebuildCaches so that the projection is done
 * again. Links move between projectedObjects and keptLinks, so a later build can take them over
 * with their flags reset instead of linking the triangles anew.
 */
#include "view3d/HiddenLineEdges.h"

#include "model/ModelReader.h"
#include "model/EdgeRecord.h"
#include "model/Normals.h"
#include "shell/GlobalSettings.h"
#include "view3d/ModelView.h"
#include "view3d/NormalTransform.h"
#include "view3d/RenderTarget.h"

#include <cmath>

namespace {

// Below this a view normal's z counts as seen edge-on.
constexpr double EDGE_ON = 1e-9;

// Inverted bounds, so the first point extended into the box becomes both its minimum and its
// maximum: a lone x of 5 gives xmin = xmax = 5. Without points the box stays inverted.
constexpr Box3f EMPTY_BOX{1e38f, -1e38f, 1e38f, -1e38f, 1e38f, -1e38f};

Vec3d Unit(const Vec3d& v)
{
    Vec3d u = v;
    u.Normalize();
    return u;
}

}  // namespace

bool EdgeRuleSelects(TriangleLink& link, int edge)
{
    if (link.flags & (LINK_DECIDED << edge))
        return false;
    // A crease returns before the neighbour is touched, so the neighbour's side of it is judged by
    // that link's own flags.
    if (link.flags & (LINK_CREASE << edge))
        return true;
    TriangleLink* other = link.neighbour[edge];
    if (!other)
        return true;
    const int k = link.neighbourEdge[edge];
    other->flags |= LINK_DECIDED << k;
    const double a = link.viewNormal.z;
    double b = other->viewNormal.z;
    // A reversed neighbour winds the other way, so its normal is turned before the signs are
    // compared: a = 0.5 and b = -0.3 become 0.5 and 0.3, which is no silhouette.
    if (link.IsReversed(edge))
        b = -b;
    if (std::fabs(a) > EDGE_ON)
        return std::fabs(b) <= EDGE_ON || (a > 0.0) != (b > 0.0);
    // Here this face is edge-on, so the edge counts only if the other one is not; two edge-on
    // faces give false.
    return std::fabs(b) >= EDGE_ON;
}

void ModelView::BuildProjectedObjects(bool withEdges)
{
    if (!modelReader)
        return;
    if (!projectedObjects.empty()) {
        if (projectedWithEdges || !withEdges)
            return;
        DropProjectionCaches();
    }
    projectedWithEdges = withEdges;
    const PolygonData& model = Model();
    const size_t count = static_cast<size_t>(model.Objects().Count());
    projectedObjects.resize(count);
    // Crease bits depend on the angle, so a changed angle discards all kept links and flags, as
    // does a changed object count.
    if (keptLinks.size() != count || keptCreaseAngle != globalSettings.creaseAngle) {
        keptLinks.clear();
        keptLinks.resize(count);
        keptFlags.clear();
        keptCreaseAngle = globalSettings.creaseAngle;
    }
    TriangleLinkScratch scratch;
    size_t i = 0;
    for (const ModelObject& object : model.Objects()) {
        KeptLinks& kept = keptLinks[i];
        ProjectedObject& record = projectedObjects[i++];
        // Kept links are taken over only for the same object with the same arrays and counts,
        // built with edges if edges are wanted now. For an object with triangles the flagCount
        // test fails while its links are moved out, since the kept array is then empty.
        const bool same = kept.object == &object && kept.triangles == object.triangles.Data() &&
                          kept.triangleCount == object.triangleCount && kept.vertices == object.vertices.Data() &&
                          kept.vertexCount == object.vertexCount &&
                          kept.flagCount == kept.links.Count() && (kept.withEdges || !withEdges);
        if (same) {
            // The renderers leave decided bits and depth planes in the links.
            record.links = std::move(kept.links);
            for (int t = 0; t < record.links.Count(); ++t) {
                TriangleLink& link = record.links[t];
                link.flags = keptFlags[kept.flagsAt + static_cast<size_t>(t)];
                link.angle[0] = link.angle[1] = link.angle[2] = 0.0;
            }
        } else {
            if (withEdges) {
                BuildTriangleLinks(object, record.links, scratch);
            } else {
                // Shading alone asks nothing of the neighbours.
                const int triangles = object.UsableTriangleCount();
                record.links.SetSize(triangles);
                for (int t = 0; t < triangles; ++t)
                    record.links[t].triangle = object.triangles[t];
            }
            ComputeCreaseEdges(object, record.links, globalSettings.creaseAngle);
            kept.withEdges = withEdges;
            kept.object = &object;
            kept.triangles = object.triangles.Data();
            kept.triangleCount = object.triangleCount;
            kept.vertices = object.vertices.Data();
            kept.vertexCount = object.vertexCount;
            // A new count takes a new stretch of the block; the old one lies idle.
            if (kept.flagCount != record.links.Count()) {
                // With objects of 10 and 4 triangles the stretches start at 0 and 10; if the first
                // grows to 12 triangles, its stretch moves to 14 and the block grows to 26.
                kept.flagsAt = keptFlags.size();
                kept.flagCount = record.links.Count();
                keptFlags.resize(keptFlags.size() + static_cast<size_t>(kept.flagCount));
            }
            for (int t = 0; t < record.links.Count(); ++t)
                keptFlags[kept.flagsAt + static_cast<size_t>(t)] = record.links[t].flags;
        }
        // The links live in the record from here until DropProjectionCaches hands them back, so
        // the kept copy is emptied.
        kept.links = TriangleLinkArray{};
        record.object = &object;
        record.vertices.SetSize(object.vertexCount);
        record.normals.SetSize(object.normalCount);
    }
    rebuildCaches = true;
}

Box3f ModelView::ProjectVertices(const ModelObject& object, const Matrix3x4& toView, Vec3d* vertices,
                                 int vertexCount)
{
    Box3f box = EMPTY_BOX;
    for (int v = 0; v < vertexCount; ++v) {
        Vec3d p;
        toView.Apply(p, object.vertices.Get(v));
        box.Extend(p);
        if (vertices)
            vertices[v] = p;
    }
    return box;
}

void ModelView::ProjectNormals(const ModelObject& object, const NormalTransform& turn, Vec3f* normals,
                               int normalCount)
{
    for (int n = 0; n < normalCount; ++n) {
        const Vec3f& given = object.normals.Get(n);
        const Vec3d turned = Unit(turn.Apply(Vec3d{given.x, given.y, given.z}));
        normals[n] = Vec3f{static_cast<float>(turned.x), static_cast<float>(turned.y), static_cast<float>(turned.z)};
    }
}

void ModelView::ProjectObjects()
{
    if (!rebuildCaches)
        return;
    // The trees hold pointers to records and links, so neither array may be resized while they are
    // in use. Hidden objects are not inserted and so cover nothing.
    objectTree.Clear(static_cast<int>(projectedObjects.size()));
    for (ProjectedObject& record : projectedObjects) {
        const ModelObject* object = record.object;
        if (!object || (object->flags & OBJECT_HIDDEN))
            continue;
        const Matrix3x4 m = ObjectToView(*object);
        const NormalTransform normals(object->transform, viewTransform);
        record.box = ProjectVertices(*object, m, record.vertices.Data(), record.vertices.Count());
        ProjectNormals(*object, normals, record.normals.Data(), record.normals.Count());
        objectTree.Insert(record.box, &record);

        record.triangleTree.Clear(record.links.Count());
        for (int t = 0; t < record.links.Count(); ++t) {
            TriangleLink& link = record.links[t];
            link.viewNormal = normals.Apply(link.normal);
            TrianglePlane::Set(record, link);
            Box3f box;
            record.TriangleBox(box, link);
            record.triangleTree.Insert(box, &link);
        }
    }
    rebuildCaches = false;
}

void ModelView::DropProjectionCaches()
{
    edgeCache.clear();
    for (size_t i = 0; i < projectedObjects.size() && i < keptLinks.size(); ++i)
        if (keptLinks[i].object == projectedObjects[i].object)
            keptLinks[i].links = std::move(projectedObjects[i].links);
    projectedObjects.clear();
    objectTree.Clear(0);
}

// True means that nothing of the edge remains visible; after false the record holds what was cut,
// and DrawVisiblePieces draws the rest.
bool ModelView::ClipEdge(EdgeRecord& edge)
{
    const Box3f query = edge.box;
    for (void* item = objectTree.BeginQuery(query, true); item; item = objectTree.Next()) {
        ProjectedObject& record = *static_cast<ProjectedObject*>(item);
        const bool overlapsInDepth = objectTree.depthOverlap != 0;
        BoxTree& triangles = record.triangleTree;
        for (void* t = triangles.BeginQuery(query, overlapsInDepth); t; t = triangles.Next()) {
            const TriangleLink& link = *static_cast<const TriangleLink*>(t);
            const Box3f& box = triangles.resultBox;
            // The depth variant runs only if both the object's and the triangle's box overlap the
            // edge in depth; otherwise the plain cut is used.
            const bool hidden = overlapsInDepth && triangles.depthOverlap
                                    ? ClipEdgeByTriangleDepth(edge, record, link, box)
                                    : ClipEdgeByTriangle(edge, record, link, box);
            if (hidden) {
                // Each tree holds its own query state, so a walk that is left early is reset
                // before the tree serves the next edge.
                triangles.ResetQuery();
                objectTree.ResetQuery();
                return true;
            }
        }
    }
    return false;
}

void ModelView::DrawHiddenPolyLines(EdgeRecord& edge, MaterialPen& pen)
{
    const PolygonData& model = Model();
    for (ProjectedObject& record : projectedObjects) {
        const ModelObject* object = record.object;
        if (!object || (object->flags & OBJECT_HIDDEN))
            continue;
        for (int i = 0; i < object->lineCount; ++i) {
            const PolyLine& line = object->lines.Get(i);
            const int material = model.lineStyles.Get(line.lineStyle).material;
            const int n = line.pointCount;
            // A segment has no triangles of its own, so every triangle may hide it.
            const auto segment = [&](int a, int b) {
                edge.Set(line.points.Get(a), line.points.Get(b), nullptr, nullptr, record.vertices);
                if (ClipEdge(edge))
                    return;
                pen.Use(material);
                DrawVisiblePieces(edge, pen.Target());
            };
            for (int k = 0; k + 1 < n; ++k)
                segment(k, k + 1);
            // A closed line of 4 points draws 0-1, 1-2, 2-3 and 3-0; the n > 0 test keeps an empty
            // one from asking for point -1.
            if ((line.flags & POLYLINE_CLOSED) && n > 0)
                segment(n - 1, 0);
        }
    }
}
