#include "view3d/RenderTestSupport.h"

#include "model/Normals.h"
#include "model/WorkCounter.h"

#include <cmath>

namespace {

using namespace rendertest;

// One object of the given points and triangles (corner numbers are indices).
void AddMesh(PolygonData& model, const std::vector<Vec3d>& points, const std::vector<std::array<int, 3>>& triangles)
{
    model.BeginObject();
    for (const Vec3d& p : points)
        model.AddVertexFrom(p);
    for (const auto& t : triangles)
        model.AddTriangle(t[0], t[1], t[2]);
    model.EndObject();
}

const std::vector<Vec3d> SQUARE = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};

TEST(HiddenLineEdges, SharedEdgesOfFlatOrEdgeOnPairsAreNotDrawn)
{
    const SettingsScope settings;
    struct Row {
        const char* name;
        std::vector<Vec3d> points;
        std::vector<std::array<int, 3>> triangles;
    };
    const std::vector<Row> rows = {
        {"face-on", SQUARE, {{0, 1, 2}, {0, 2, 3}}},
        // The second triangle wound the other way is still one smooth face.
        {"opposite winding", SQUARE, {{0, 1, 2}, {0, 3, 2}}},
        // In the plane y = 0, seen along z: both view normals have z 0.
        {"edge-on", {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {{0, 1, 2}, {0, 2, 3}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int mode : {2, 3}) {
            Scene scene;
            scene.Begin();
            AddMesh(scene.Model(), row.points, row.triangles);
            scene.Show();
            const std::vector<Segment> drawn = scene.Segments(mode);
            // The four boundary edges, not the diagonal 0-2.
            EXPECT_EQ(drawn.size(), 4u) << "mode " << mode;
            const Segment diagonal = Unordered(scene.Pixel(row.points[0]), scene.Pixel(row.points[2]));
            if (row.points[0].y != row.points[2].y) {  // edge-on, every edge lies on one screen line
                EXPECT_EQ(std::count(drawn.begin(), drawn.end(), diagonal), 0) << "mode " << mode;
            }
        }
    }
}

TEST(HiddenLineEdges, CreaseAngleAboveNinetyActsAsItsSupplement)
{
    const SettingsScope settings;
    // A strip folded along x = 1, 2, 3 by 20, 45 and 80 degrees.
    std::vector<Vec3d> points;
    std::vector<std::array<int, 3>> triangles;
    double x = 0, z = 0, heading = 0;
    const double folds[] = {0, 20, 45, 80};
    for (int k = 0; k < 4; ++k) {
        heading += folds[k] * M_PI / 180.0;
        points.emplace_back(x, 0, z);
        points.emplace_back(x, 1, z);
        x += std::cos(heading);
        z += std::sin(heading);
    }
    points.emplace_back(x, 0, z);
    points.emplace_back(x, 1, z);
    for (int k = 0; k < 4; ++k) {
        const int a = 2 * k;
        triangles.push_back({a, a + 2, a + 3});
        triangles.push_back({a, a + 3, a + 1});
    }
    std::vector<Segment> drawn[2];
    for (int i = 0; i < 2; ++i) {
        globalSettings.creaseAngle = i == 0 ? 60 : 120;
        Scene scene;
        scene.Begin();
        AddMesh(scene.Model(), points, triangles);
        scene.Show();
        drawn[i] = Sorted(scene.Segments(2));
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    // The border (4 + 4 + 2) and the one fold sharper than 60 degrees.
    EXPECT_EQ(drawn[0].size(), 11u);
}

TEST(HiddenLineEdges, NearerFacesCutEdgesHiddenObjectsNeither)
{
    const SettingsScope settings;
    for (bool frontHidden : {false, true}) {
        SCOPED_TRACE(frontHidden ? "front square hidden" : "front square shown");
        Scene scene;
        scene.Begin();
        PolygonData& model = scene.Model();
        // A square in front (z = 1) and, behind it, a line across and a smaller square.
        AddMesh(model, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {{0, 1, 2}, {0, 2, 3}});
        model.BeginObject();
        for (const Vec3d& p : std::vector<Vec3d>{{-3, 0.25, 0}, {3, 0.25, 0}, {-0.5, -0.5, 0}, {0.5, -0.5, 0},
                                                 {0.5, 0.5, 0}, {-0.5, 0.5, 0}})
            model.AddVertexFrom(p);
        const int across[] = {0, 1};
        model.AddPolyline(across, 0, 0.0, 0);
        model.AddTriangle(2, 3, 4);
        model.AddTriangle(2, 4, 5);
        model.EndObject();
        scene.Show();
        if (frontHidden)
            scene.Object(0).flags |= OBJECT_HIDDEN;
        const std::vector<Segment> drawn = Sorted(scene.Segments(3));

        const auto pixel = [&](double px, double py, double pz) { return scene.Pixel(Vec3d(px, py, pz)); };
        std::vector<Segment> expected;
        if (frontHidden) {
            expected.push_back(Unordered(pixel(-3, 0.25, 0), pixel(3, 0.25, 0)));
            const double c[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
            for (int k = 0; k < 4; ++k)
                expected.push_back(Unordered(pixel(c[k][0], c[k][1], 0), pixel(c[(k + 1) % 4][0], c[(k + 1) % 4][1], 0)));
        } else {
            // The line is cut where the front square starts and ends; the small square is gone.
            expected.push_back(Unordered(pixel(-3, 0.25, 0), pixel(-1, 0.25, 0)));
            expected.push_back(Unordered(pixel(1, 0.25, 0), pixel(3, 0.25, 0)));
            const double c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int k = 0; k < 4; ++k)
                expected.push_back(Unordered(pixel(c[k][0], c[k][1], 1), pixel(c[(k + 1) % 4][0], c[(k + 1) % 4][1], 1)));
        }
        EXPECT_EQ(drawn, Sorted(expected));
    }
}

// A UV sphere of radius 1 about the origin with its poles on z: rings of
// 15 degrees, 24 segments.
void AddSphere(PolygonData& model)
{
    model.BeginObject();
    std::vector<Vec3d> points;
    points.emplace_back(0, 0, 1);
    for (int i = 1; i < 12; ++i)
        for (int j = 0; j < 24; ++j) {
            const double lat = (90.0 - 15.0 * i) * M_PI / 180.0, lon = 15.0 * j * M_PI / 180.0;
            points.emplace_back(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
        }
    points.emplace_back(0, 0, -1);
    for (const Vec3d& p : points)
        model.AddVertexFrom(p);
    const auto ring = [](int i, int j) { return 1 + (i - 1) * 24 + (j % 24); };
    const Vec3d centre(0, 0, 0);
    for (int j = 0; j < 24; ++j) {
        model.AddTriangle(0, ring(1, j), ring(1, j + 1));
        model.AddTriangle(static_cast<int>(points.size()) - 1, ring(11, j + 1), ring(11, j));
        for (int i = 1; i < 11; ++i)
            AddOutwardQuad(model, points, {ring(i, j), ring(i, j + 1), ring(i + 1, j + 1), ring(i + 1, j)}, centre);
    }
    model.EndObject();
}

TEST(HiddenLineEdges, ASmoothSphereShowsItsOutline)
{
    const SettingsScope settings;
    Scene scene;
    scene.Begin();
    AddSphere(scene.Model());
    scene.Show();
    for (int mode : {2, 3}) {
        const std::vector<Segment> drawn = scene.Segments(mode);
        // Only the equator, whose faces turn toward and away from the viewer.
        EXPECT_EQ(drawn.size(), 24u) << "mode " << mode;
        const IntPoint centre = scene.Pixel(Vec3d(0, 0, 0));
        const double radius = scene.view.scaleX;
        for (const Segment& s : drawn)
            for (const auto& [x, y] : {std::pair{s.x0, s.y0}, std::pair{s.x1, s.y1}})
                EXPECT_NEAR(std::hypot(x - centre.x, y - centre.y), radius, 1.5) << "mode " << mode;
    }
}

TEST(HiddenLineEdges, SilhouetteUnderAStretchFollowsTheFaces)
{
    const SettingsScope settings;
    globalSettings.creaseAngle = 80;  // the ridge below (50 degrees) is smooth
    // A ridge along y: faces with normals along (1, 0, -0.8) and (1, 0, 0.2).
    // Stretched by 2 along x and turned 45 degrees about y, the first faces
    // away and the second toward the viewer; turning the normals with the
    // stretch itself would show both facing the viewer.
    Scene scene;
    scene.Begin();
    AddMesh(scene.Model(), {{0, -1, 0}, {0, 1, 0}, {0.8, 0, 1}, {0.2, 0, -1}}, {{0, 1, 2}, {1, 0, 3}});
    scene.Show();
    ModelObject& object = scene.Object(0);
    object.transform.Edit().X = Vec3d(2, 0, 0);
    const double s = std::sqrt(0.5);
    Matrix3x4& view = scene.view.viewTransform;
    view.X = Vec3d(s, 0, s);
    view.Z = Vec3d(-s, 0, s);
    TriangleLinkArray links;
    BuildTriangleLinks(object, links);
    ComputeCreaseEdges(object, links, globalSettings.creaseAngle);
    // The fixture's faces, wound alike, and the ridge smooth.
    ASSERT_LT(links[0].normal.z, 0.0);
    ASSERT_GT(links[1].normal.z, 0.0);
    ASSERT_EQ((links[0].flags | links[1].flags) & (LINK_CREASE * 7), 0);

    const std::vector<Segment> drawn = scene.Segments(2);
    const Segment ridge = Unordered(scene.Pixel(Vec3d(0, -1, 0)), scene.Pixel(Vec3d(0, 1, 0)));
    EXPECT_EQ(drawn.size(), 5u);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), ridge), 1);
}

TEST(HiddenLineEdges, AnOrderedTubeCostsLinearWork)
{
    const SettingsScope settings;
    // 3000 rings of 36 in ring order, 216,000 triangles, seen from the side.
    const int rings = 3000, around = 36;
    Scene scene;
    scene.Begin();
    PolygonData& model = scene.Model();
    model.BeginObject();
    std::vector<Vec3d> points;
    for (int r = 0; r <= rings; ++r)
        for (int k = 0; k < around; ++k) {
            const double a = 2 * M_PI * k / around;
            points.emplace_back(std::cos(a), std::sin(a), r * 0.01);
            model.AddVertexFrom(points.back());
        }
    for (int r = 0; r < rings; ++r)
        for (int k = 0; k < around; ++k) {
            const int a = r * around + k, b = r * around + (k + 1) % around;
            AddOutwardQuad(model, points, {a, b, b + around, a + around}, Vec3d(0, 0, points[static_cast<size_t>(a)].z));
        }
    model.EndObject();
    scene.Show();
    ASSERT_EQ(scene.Object(0).triangleCount, 2 * rings * around);
    scene.view.viewTransform.X = Vec3d(0, 0, 1);  // the tube's axis across the screen
    scene.view.viewTransform.Z = Vec3d(-1, 0, 0);
    scene.view.viewBox = Box3d{-16, 16, -16, 16, -16, 16};

    // The projection first (its tree inserts follow the tree's shape), then
    // the rendering's own work: the edge rule and the clipping queries.
    scene.view.BuildProjectedObjects();
    scene.view.ProjectObjects();
    const int64_t before = modelWorkSteps;
    const std::vector<Segment> drawn = scene.Segments(3, 400, 400);
    const int64_t steps = modelWorkSteps - before;
    EXPECT_GT(drawn.size(), static_cast<size_t>(rings));  // the two silhouettes and the ends
    EXPECT_LE(steps, int64_t{20} * 2 * rings * around);
}

} // namespace
