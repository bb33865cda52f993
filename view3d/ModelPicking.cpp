/*
 * Finds the vertex or object under a box given in view coordinates, and draws and measures the
 * picked vertices. PickVertex keeps up to three picks in pickedVertices and pickedObjects, filled
 * from the front with nulls behind them; DrawPickMarks and ShowMeasurement read them up to the
 * first null. The picks are addresses into the loaded model and hold only as long as it does.
 * PickObject leaves them alone: it compares depths from ObjectDepth and toggles the selection of
 * one object.
 */
#include "view3d/ModelView.h"

#include "model/ModelReader.h"
#include "model/ProjectedObject.h"
#include "platform/ZafColors.h"
#include "platform/ZafText.h"
#include "shell/BufferedCanvas.h"
#include "shell/Numeric.h"
#include "view3d/ModelDocument.h"
#include "view3d/NormalTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Half the side of a pick mark, in pixels.
constexpr int MARK_HALF = 4;

// Ends closer than this along an axis give no slope to interpolate along it.
constexpr double SLOPE_TOLERANCE = 1e-6;

// Points on the edge count as inside and z plays no part. An inverted box, such as
// ScreenRectToViewBox gives before the first fit, holds no point.
bool Inside(const Box2d& b, const Vec3d& p)
{
    return p.x >= b.xmin && p.x <= b.xmax && p.y >= b.ymin && p.y <= b.ymax;
}

// The depth along the segment a-b at m, linear in x where the ends differ in
// x, else in y; false when the segment is a point on the screen.
bool SegmentDepthAt(const Vec3d& a, const Vec3d& b, const Vec2d& m, double& depth)
{
    // For ends (0, 0, 10) and (4, 2, 30) and m.x = 1 the depth is 10 + 1/4 * 20 = 15.
    if (std::fabs(b.x - a.x) > SLOPE_TOLERANCE)
        depth = a.z + (m.x - a.x) / (b.x - a.x) * (b.z - a.z);
    else if (std::fabs(b.y - a.y) > SLOPE_TOLERANCE)
        depth = a.z + (m.y - a.y) / (b.y - a.y) * (b.z - a.z);
    else
        return false;
    return true;
}

// The object's first depth above best under the box, by its vertices, then
// its triangles at the box's centre, then its lines; record holds the
// object's vertices in view coordinates.
bool ObjectDepth(const ModelObject& object, const Matrix3x4& viewTransform, const Box2d& b, ProjectedObject& record,
                 double best, double& depth)
{
    Matrix3x4 m = object.transform;
    m.Compose(viewTransform);
    const int vertexCount = object.UsableVertexCount();
    record.object = &object;
    record.vertices.SetSize(vertexCount);
    // All vertices are transformed before any test, because the triangles and lines below look
    // them up in the record by index.
    for (int v = 0; v < vertexCount; ++v)
        m.Apply(record.vertices[v], object.vertices[v]);
    for (int v = 0; v < vertexCount; ++v) {
        const Vec3d& p = record.vertices[v];
        if (Inside(b, p) && p.z > best) {
            depth = p.z;
            return true;
        }
    }

    // Normals reach the view as the renderers turn them, so a stretched
    // object's planes lie where its faces are drawn.
    const NormalTransform normals(object.transform, viewTransform);
    const Vec2d c{(b.xmin + b.xmax) / 2.0, (b.ymin + b.ymax) / 2.0};
    // The stated count is held to the array's real length, so a wrong count cannot read past its
    // end; the lines and their points are treated the same way.
    const int triangleCount = std::clamp(object.triangleCount, 0, object.triangles.Count());
    TriangleLink link;
    for (int t = 0; t < triangleCount; ++t) {
        link.triangle = object.triangles[t];
        // This test comes first so that normals and planes are worked out only for triangles under
        // the centre.
        if (!PointInProjectedTriangle(record, c, link))
            continue;
        object.TriangleNormal(link.normal, link.triangle);
        link.viewNormal = normals.Apply(link.normal);
        TrianglePlane::Set(record, link);
        // A face seen edge-on has no plane to take a depth from.
        if (link.edgeOn)
            continue;
        const double z = TrianglePlane::DepthAt(link, c.x, c.y);
        if (z > best) {
            depth = z;
            return true;
        }
    }

    const int lineCount = std::clamp(object.lineCount, 0, object.lines.Count());
    for (int i = 0; i < lineCount; ++i) {
        const PolyLine& line = object.lines[i];
        const int n = std::clamp(line.pointCount, 0, line.points.Count());
        // Tests one segment of the line: clips it to the box, takes the middle of the part inside
        // and compares the depth there with best.
        const auto segment = [&](int from, int to) {
            const Vec3d& p = record.Vertex(line.points[from]);
            const Vec3d& q = record.Vertex(line.points[to]);
            Vec2d ends[2] = {{p.x, p.y}, {q.x, q.y}};
            if (b.ClipSegment(ends) == CLIP_INVISIBLE)
                return false;
            const Vec2d mid{(ends[0].x + ends[1].x) / 2.0, (ends[0].y + ends[1].y) / 2.0};
            double z = 0.0;
            // The depth is interpolated between the unclipped ends, since clipping moves only the
            // x and y copies. With x from -2 to 4, z from 0 to 60 and a box from 0 to 2, the
            // middle is x = 1 and the depth 3/6 * 60 = 30.
            if (!SegmentDepthAt(p, q, mid, z) || !(z > best))
                return false;
            depth = z;
            return true;
        };
        for (int k = 0; k + 1 < n; ++k)
            if (segment(k, k + 1))
                return true;
        // A closed line has one more segment, from its last point to its first. With a single
        // point that segment has no length and SegmentDepthAt refuses it.
        if ((line.flags & POLYLINE_CLOSED) && n > 0 && segment(n - 1, 0))
            return true;
    }
    return false;
}

}  // namespace

void ModelView::PickVertex(const Box2d& b)
{
    if (!Ready())
        return;
    const Vec3d* hit = nullptr;
    const ModelObject* hitObject = nullptr;
    for (const ModelObject& object : Model().Objects()) {
        const Matrix3x4 m = ObjectToView(object);
        const int count = object.UsableVertexCount();
        // The first vertex inside the box wins, in the order of objects and vertices, whatever its
        // depth.
        for (int v = 0; v < count && !hit; ++v) {
            Vec3d p;
            m.Apply(p, object.vertices[v]);
            if (Inside(b, p)) {
                hit = &object.vertices[v];
                hitObject = &object;
            }
        }
        if (hit)
            break;
    }

    const Vec3d** picks = pickedVertices;
    const ModelObject** objects = pickedObjects;
    // Rebuilds the picks from the kept indices, then the hit if asked for. It works in temporary
    // arrays because the old picks are read while their places change: set({1, 2}, false) moves
    // picks 1 and 2 to places 0 and 1 and clears place 2. At most two may be kept together with a
    // hit.
    const auto set = [&](std::initializer_list<int> kept, bool addHit) {
        const Vec3d* vertices[3] = {nullptr, nullptr, nullptr};
        const ModelObject* owners[3] = {nullptr, nullptr, nullptr};
        int n = 0;
        for (int k : kept) {
            vertices[n] = picks[k];
            owners[n++] = objects[k];
        }
        if (addHit) {
            vertices[n] = hit;
            owners[n++] = hitObject;
        }
        for (int k = 0; k < 3; ++k) {
            picks[k] = vertices[k];
            objects[k] = owners[k];
        }
    };
    const auto is = [&](int k) { return picks[k] == hit && objects[k] == hitObject; };
    const int count = picks[0] ? (picks[1] ? (picks[2] ? 3 : 2) : 1) : 0;
    // A miss clears the picks, a hit on a picked vertex drops just that one and closes the gap,
    // and a new vertex is appended. When three are already picked, a new vertex starts over as the
    // only pick.
    if (!hit)
        set({}, false);
    else if (count == 0)
        set({}, true);
    else if (count == 1)
        is(0) ? set({}, false) : set({0}, true);
    else if (count == 2)
        is(0) ? set({1}, false) : is(1) ? set({0}, false) : set({0, 1}, true);
    else
        is(0) ? set({1, 2}, false) : is(1) ? set({0, 2}, false) : is(2) ? set({0, 1}, false) : set({}, true);
}

void ModelView::DrawPickMarks(const Box2i& area)
{
    if (!Ready() || !pickedVertices[0] || !canvas || !canvas->deviceContext)
        return;
    // lastPaint is lent to the marks as their clip area, so every way out after this point has to
    // put the saved region back.
    const ZafRegion savedPaint = canvas->lastPaint;
    ZafRegion clip;
    clip.left = area.xmin;
    clip.top = area.ymin;
    clip.right = area.xmax;
    clip.bottom = area.ymax;
    canvas->lastPaint = clip;
    IntPoint previous;
    for (int k = 0; k < 3 && pickedVertices[k]; ++k) {
        Vec3d p;
        ObjectToView(*pickedObjects[k]).Apply(p, *pickedVertices[k]);
        // visibleBox.ymax is the top pixel row: FitViewBox makes scaleY negative, so a smaller y
        // gives a larger row.
        const IntPoint at{SaturateToInt((p.x - visibleBox.xmin) * scaleX),
                          SaturateToInt((p.y - visibleBox.ymax) * scaleY)};
        // The sums are done in 64 bits because a saturated coordinate plus MARK_HALF would
        // overflow an int.
        const Box2i mark{ClampToInt(int64_t{at.x} - MARK_HALF), ClampToInt(int64_t{at.x} + MARK_HALF),
                         ClampToInt(int64_t{at.y} - MARK_HALF), ClampToInt(int64_t{at.y} + MARK_HALF)};
        DrawRectangle(mark, 1, ZAF_CLR_LIGHTGRAY, ZAF_CLR_LIGHTGRAY);
        if (k > 0)
            DrawDashedLine(at, previous, 1, ZAF_CLR_LIGHTGRAY, ZAF_CLR_LIGHTGRAY);
        previous = at;
    }
    canvas->lastPaint = savedPaint;
}

void ModelView::ShowMeasurement()
{
    if (!document)
        return;
    Vec3d p[3];
    int count = 0;
    // Only the object's own transform is applied, not the view's, so turning the view does not
    // change the measured values.
    for (; count < 3 && pickedVertices[count]; ++count)
        pickedObjects[count]->transform.Apply(p[count], *pickedVertices[count]);
    char text[256] = "";
    if (count == 1) {
        std::snprintf(text, sizeof text, "(%.6lf, %.6lf, %.6lf)", p[0].x, p[0].y, p[0].z);
    } else if (count == 2) {
        const Vec3d d{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
        std::snprintf(text, sizeof text, "Distance: %.6lf (%.6lf, %.6lf, %.6lf)", std::sqrt(d.LengthSquared()), d.x,
                      d.y, d.z);
    } else if (count == 3) {
        // The angle is at the second pick. Picks (1, 0, 0), (0, 0, 0) and (0, 1, 0) give
        // perpendicular directions, a cosine of 0 and so 90 degrees.
        Vec3d a{p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
        Vec3d b{p[2].x - p[1].x, p[2].y - p[1].y, p[2].z - p[1].z};
        a.Normalize();
        b.Normalize();
        // Rounding can carry the cosine of a straight angle past -1.
        const double cosine = std::clamp(a.Dot(b), -1.0, 1.0);
        std::snprintf(text, sizeof text, "Angle: %.6lf degrees", std::acos(cosine) * DEGREES_PER_RADIAN);
    }
    // With no picks the text is still empty here, which wipes the previous measurement.
    if (ZafText* status = document->statusLine) {
        status->SetText(text);
        status->Redisplay();
    }
}

bool ModelView::PickObject(const Box2d& b)
{
    // An empty box (a view never fitted to the screen) lies over nothing.
    if (!Ready() || !(b.xmin <= b.xmax && b.ymin <= b.ymax))
        return false;
    double best = -1e38;
    ModelObject* bestObject = nullptr;
    ProjectedObject record;
    for (ModelObject& object : Model().Objects()) {
        if (object.flags & OBJECT_HIDDEN)
            continue;
        double depth = 0.0;
        // ObjectDepth succeeds only with a depth above best, so at equal depths the earlier object
        // stays chosen.
        if (ObjectDepth(object, viewTransform, b, record, best, depth)) {
            best = depth;
            bestObject = &object;
        }
    }
    if (!bestObject)
        return false;
    bestObject->SetSelected(!(bestObject->flags & OBJECT_SELECTED));
    return true;
}
