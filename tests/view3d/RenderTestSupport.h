#pragma once

// Models built through the builder, shown in a view, and rendered by the
// software renderer into an image or a device context; the segments a
// recording device context saw, in pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <compare>
#include <ostream>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "model/ModelReader.h"
#include "model/ModelStatistics.h"
#include "model/PolygonData.h"
#include "platform/DeviceContext.h"
#include "shell/BufferedCanvas.h"
#include "shell/FileTypes.h"
#include "shell/GlobalSettings.h"
#include "shell/RasterImage.h"
#include "view3d/ModelView.h"

namespace rendertest {

// A segment in pixels.
struct Segment {
    int x0, y0, x1, y1;
    auto operator<=>(const Segment&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Segment& s)
{
    return out << "(" << s.x0 << "," << s.y0 << " " << s.x1 << "," << s.y1 << ")";
}

// A segment with its ends in a fixed order, so that drawn and expected compare.
inline Segment Unordered(IntPoint a, IntPoint b)
{
    if (b.x < a.x || (b.x == a.x && b.y < a.y))
        std::swap(a, b);
    return Segment{a.x, a.y, b.x, b.y};
}

// Settings the tests change, put back afterwards.
class SettingsScope {
public:
    ~SettingsScope() { globalSettings = saved_; }

private:
    GlobalSettings saved_ = globalSettings;
};

// Adds the quad a, b, c, d as two triangles turned to face away from centre.
inline void AddOutwardQuad(PolygonData& model, const std::vector<Vec3d>& points, std::array<int, 4> q,
                           const Vec3d& centre, int material = -1)
{
    const Vec3d& a = points[static_cast<size_t>(q[0])];
    const Vec3d& b = points[static_cast<size_t>(q[1])];
    const Vec3d& c = points[static_cast<size_t>(q[2])];
    Vec3d n;
    n.SetCross(Vec3d(b.x - a.x, b.y - a.y, b.z - a.z), Vec3d(c.x - a.x, c.y - a.y, c.z - a.z));
    const Vec3d out(a.x - centre.x, a.y - centre.y, a.z - centre.z);
    if (n.Dot(out) < 0)
        std::swap(q[1], q[3]);
    model.AddTriangle(q[0], q[1], q[2], -1, -1, -1, material);
    model.AddTriangle(q[0], q[2], q[3], -1, -1, -1, material);
}

// The cube [-1, 1]^3 plus offset into the open object (vertices 0-7 its
// corners), 12 triangles facing out.
inline void AddCubeFaces(PolygonData& model, const Vec3d& offset, int material)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < 8; ++i) {
        points.emplace_back((i & 1 ? 1 : -1) + offset.x, (i & 2 ? 1 : -1) + offset.y, (i & 4 ? 1 : -1) + offset.z);
        model.AddVertexFrom(points.back());
    }
    const std::array<std::array<int, 4>, 6> quads = {
        {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}}};
    for (const auto& q : quads)
        AddOutwardQuad(model, points, q, offset, material);
}

// The same as an object of its own.
inline void AddCube(PolygonData& model, const Vec3d& offset = Vec3d(0, 0, 0), int material = -1)
{
    model.BeginObject();
    AddCubeFaces(model, offset, material);
    model.EndObject();
}

// The 12 edges of the cube, as vertex index pairs.
inline std::vector<std::pair<int, int>> CubeEdges()
{
    std::vector<std::pair<int, int>> edges;
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit))
                edges.emplace_back(i, i | bit);
    return edges;
}

inline Vec3d CubeCorner(int i)
{
    return Vec3d(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
}

// A model of a reader, in a view with a canvas, shown in its default view.
struct Scene {
    ModelReader reader{FILE_TYPE_STL_TEXT};
    ModelView view{true};

    PolygonData& Model() { return reader.model; }

    // Call between the builder's BeginLoad and the objects.
    void Begin() { Model().BeginLoad(); }
    void Show()
    {
        Model().EndLoad();
        ComputeBoundingCube(Model(), Model().homeBox);
        view.modelReader = &reader;
        view.viewTransform = Matrix3x4();
        view.viewBox = Model().homeBox;
        view.MarkDirty();
    }
    ModelObject& Object(int n) { return static_cast<ModelObject&>(*Model().Objects().Nth(n)); }

    // The pixel of a model point for the last rendering.
    IntPoint Pixel(const Vec3d& p) const
    {
        Vec3d q;
        view.viewTransform.Apply(q, p);
        return view.ScreenPoint(q.x, q.y);
    }

    bool Render(int mode, RasterImage* image, int width, int height)
    {
        const DrawMode saved = globalSettings.drawMode;
        globalSettings.drawMode = static_cast<DrawMode>(mode);
        const bool result = view.RenderSoftware(Box2i{0, width - 1, 0, height - 1}, image, true);
        globalSettings.drawMode = saved;
        return result;
    }

    // Renders on a recording device context and returns its calls.
    std::vector<std::string> Record(int mode, int width = 200, int height = 200, bool* result = nullptr)
    {
        HDC dc = CreateRecordingDC(width, height);
        view.canvas->deviceContext = dc;
        const bool done = Render(mode, nullptr, width, height);
        if (result)
            *result = done;
        std::vector<std::string> calls = dc->calls;
        view.canvas->deviceContext = nullptr;
        DeleteDC(dc);
        return calls;
    }

    // The segments drawn on a recording device context, each once.
    std::vector<Segment> Segments(int mode, int width = 200, int height = 200)
    {
        return SegmentsIn(Record(mode, width, height));
    }

    // The segments of a recording device context's calls.
    static std::vector<Segment> SegmentsIn(const std::vector<std::string>& calls)
    {
        std::vector<Segment> segments;
        for (const std::string& call : calls) {
            IntPoint a, b;
            if (std::sscanf(call.c_str(), "Polyline(%d,%d %d,%d)", &a.x, &a.y, &b.x, &b.y) == 4)
                segments.push_back(Unordered(a, b));
        }
        return segments;
    }
};

// The segments, sorted, for comparing sets.
inline std::vector<Segment> Sorted(std::vector<Segment> segments)
{
    std::sort(segments.begin(), segments.end());
    return segments;
}

inline int CountCalls(const std::vector<std::string>& calls, const std::string& name)
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return call.compare(0, name.size() + 1, name + "(") == 0;
    }));
}

// An image of the size in one colour.
inline void FillImage(RasterImage& image, int width, int height, RgbColor colour)
{
    image.width = width;
    image.height = height;
    image.pixels = std::make_unique<RgbColor[]>(static_cast<size_t>(width) * height);
    std::fill_n(image.pixels.get(), static_cast<size_t>(width) * height, colour);
}

} // namespace rendertest
