// The OpenGL passes of the line drawings: the edge rule's edges over the
// depth buffer, and the own hidden-line pass that draws only the pieces the
// projected triangles leave visible.
#include "model/EdgeRecord.h"
#include "model/ModelReader.h"
#include "model/Normals.h"
#include "model/PolygonData.h"
#include "shell/GlobalSettings.h"
#include "view3d/HiddenLineEdges.h"
#include "view3d/ModelView.h"
#include "view3d/NormalTransform.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// The edge lists of object i are named n + 1 + i; a rebuild drops them all.
GLuint EdgeListName(int objectCount, int position)
{
    return static_cast<GLuint>(objectCount + 1 + position);
}

}  // namespace

bool ModelView::DrawEdgesGl(const Box2i& windowRect, const Box2i& outputRect, bool overDepth)
{
    const PolygonData& model = Model();
    SetProjection(windowRect, outputRect);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    if (overDepth) {
        glLineWidth(2.0f);
    } else {
        glClearDepth(0.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glLineWidth(1.0f);
    }
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);

    const int n = model.Objects().Count();
    if (edgeCache.empty())
        edgeCache.resize(static_cast<size_t>(n));
    if (rebuildCaches)
        DeleteGlLists(int64_t{n} + 1, 2 * int64_t{n});

    // Edges of an object without material take the colour in use; the pass
    // starts it as the software renderer's pen starts, not in the colour the
    // depth-only triangles left, which is the background's.
    SetLineColourGl(0);
    int position = -1;
    for (const ModelObject& object : model.Objects()) {
        ++position;
        if ((object.flags & OBJECT_HIDDEN) || static_cast<size_t>(position) >= edgeCache.size())
            continue;
        PushObjectMatrix(object);
        const GLuint list = EdgeListName(n, position);
        if (glIsList(list)) {
            glCallList(list);
            glPopMatrix();
            continue;
        }
        TriangleLinkArray& links = edgeCache[static_cast<size_t>(position)];
        if (links.IsEmpty()) {
            BuildTriangleLinks(object, links);
            ComputeCreaseEdges(object, links, globalSettings.creaseAngle);
        }
        glNewList(list, GL_COMPILE_AND_EXECUTE);
        // The facing is compiled into the list: whatever deleted it (a new
        // view, released objects), the view normals are those of this view.
        // A stretched object keeps its normals on their faces.
        const NormalTransform normals(object.transform, viewTransform);
        for (TriangleLink& link : links)
            link.viewNormal = normals.Apply(link.normal);

        const bool triangleMaterials = object.material < 0 && !object.triangleMaterials.IsEmpty();
        const bool vertexMaterials = object.material < 0 && !object.vertexMaterials.IsEmpty();
        int current = -1;
        if (object.material >= 0) {
            current = object.material;
            SetLineColourGl(current);
        }
        const int vertexCount = object.UsableVertexCount();
        const auto endPoint = [&](int vertex) {
            if (vertexMaterials) {
                const int material = object.vertexMaterials.Get(vertex);
                if (material != current) {
                    current = material;
                    SetLineColourGl(current);
                }
            }
            SendVertexGl(vertex, vertexCount);
        };
        if (vertexCount > 0) {
            glVertexPointer(3, GL_DOUBLE, sizeof(Vec3d), object.vertices.Data());
            glBegin(GL_LINES);
            for (int t = 0; t < links.Count(); ++t) {
                TriangleLink& link = links[t];
                if (triangleMaterials) {
                    const int material = object.triangleMaterials.Get(t);
                    if (material != current) {
                        current = material;
                        SetLineColourGl(current);
                    }
                }
                for (int k = 2; k >= 0; --k) {
                    if (!EdgeRuleSelects(link, k))
                        continue;
                    endPoint(link.triangle.Vertex(k));
                    endPoint(link.triangle.Vertex(NextCorner(k)));
                }
            }
            glEnd();
        }
        DrawPolyLinesGl(model, object, current);
        glEndList();
        glPopMatrix();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    return true;
}

bool ModelView::DrawHiddenLineGl(const Box2i& windowRect, const Box2i& outputRect)
{
    const PolygonData& model = Model();
    BuildProjectedObjects();
    // Projecting clears the flag, which also says the lists are of an old view.
    const bool rebuild = rebuildCaches;
    ProjectObjects();
    const int n = model.Objects().Count();
    if (rebuild)
        DeleteGlLists(int64_t{n} + 1, 2 * int64_t{n});

    // The viewport of the shaded picture; the vertices are already in view
    // coordinates, so the projection maps the output's view box only.
    SetProjection(windowRect, outputRect);
    Box2d b;
    ScreenRectToViewBox(b, outputRect);
    const double width = b.xmax - b.xmin > 0.0 ? b.xmax - b.xmin : 1.0;
    const double height = b.ymax - b.ymin > 0.0 ? b.ymax - b.ymin : 1.0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScaled(2.0 / width, 2.0 / height, 1.0);
    glTranslated(-(b.xmin + b.xmax) / 2.0, -(b.ymin + b.ymax) / 2.0, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);

    EdgeRecord edge;
    edge.hidden.Reserve(EDGE_RECORD_INTERVALS);
    // A colour waits for the first edge drawn in it; a mark no edge of an
    // earlier object used carries over to the next.
    bool pending = false;
    SetLineColourGl(0);
    int position = -1;
    for (ProjectedObject& record : projectedObjects) {
        ++position;
        const ModelObject* object = record.object;
        if (!object || (object->flags & OBJECT_HIDDEN))
            continue;
        const GLuint list = EdgeListName(n, position);
        if (glIsList(list)) {
            glCallList(list);
            continue;
        }
        glNewList(list, GL_COMPILE_AND_EXECUTE);
        glBegin(GL_LINES);
        const bool triangleMaterials = object->material < 0 && !object->triangleMaterials.IsEmpty();
        const bool vertexMaterials = object->material < 0 && !object->vertexMaterials.IsEmpty();
        int current = -1;
        if (object->material >= 0) {
            current = object->material;
            pending = true;
        }
        const auto drawVisible = [&](int material) {
            if (material != current) {
                current = material;
                pending = true;
            }
            if (pending) {
                SetLineColourGl(current);
                pending = false;
            }
            DrawVisiblePiecesGl(edge);
        };
        for (int t = 0; t < record.links.Count(); ++t) {
            TriangleLink& link = record.links[t];
            if (triangleMaterials && object->triangleMaterials.Get(t) != current) {
                current = object->triangleMaterials.Get(t);
                pending = true;
            }
            for (int k = 2; k >= 0; --k) {
                if (!EdgeRuleSelects(link, k))
                    continue;
                // A crease's neighbour may hide it; a smooth edge's may not.
                const TriangleLink* spared = (link.flags & (LINK_CREASE << k)) ? nullptr : link.neighbour[k];
                const int a = link.triangle.Vertex(k);
                edge.Set(a, link.triangle.Vertex(NextCorner(k)), &link, spared, record.vertices);
                if (ClipEdge(edge))
                    continue;
                drawVisible(vertexMaterials ? object->vertexMaterials.Get(a) : current);
            }
        }
        for (int i = 0; i < object->lineCount; ++i) {
            const PolyLine& line = object->lines.Get(i);
            const int material = model.lineStyles.Get(line.lineStyle).material;
            if (material != current) {
                current = material;
                SetLineColourGl(current);
                pending = false;
            }
            // A segment has no triangles of its own, so every triangle may hide it.
            const auto segment = [&](int from, int to) {
                edge.Set(line.points.Get(from), line.points.Get(to), nullptr, nullptr, record.vertices);
                if (!ClipEdge(edge))
                    drawVisible(material);
            };
            for (int k = 0; k + 1 < line.pointCount; ++k)
                segment(k, k + 1);
            if ((line.flags & POLYLINE_CLOSED) && line.pointCount > 0)
                segment(line.pointCount - 1, 0);
        }
        glEnd();
        glEndList();
    }
    return true;
}

void ModelView::DrawVisiblePiecesGl(const EdgeRecord& edge)
{
    const Vec3d& a = edge.Vertex(edge.a);
    const Vec3d& b = edge.Vertex(edge.b);
    ParameterRange piece;
    while (edge.hidden.NextVisible(piece)) {
        glVertex2f(static_cast<float>(a.x + piece.lo * (b.x - a.x)), static_cast<float>(a.y + piece.lo * (b.y - a.y)));
        glVertex2f(static_cast<float>(a.x + piece.hi * (b.x - a.x)), static_cast<float>(a.y + piece.hi * (b.y - a.y)));
    }
}
