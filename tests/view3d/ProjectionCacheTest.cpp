#include "view3d/RenderTestSupport.h"

#include "shell/CommandLine.h"
#include "view3d/RenderTarget.h"

namespace {

using namespace rendertest;

// The cubes in a row; with a line, the first cube also has a polyline along
// two of its edges and on through its middle.
void ShowCubes(Scene& scene, int cubes, bool withLine = false)
{
    scene.Begin();
    for (int i = 0; i < cubes; ++i) {
        if (i > 0 || !withLine) {
            AddCube(scene.Model(), Vec3d(3.0 * i, 0.5 * i, 0));
            continue;
        }
        scene.Model().BeginObject();
        AddCubeFaces(scene.Model(), Vec3d(0, 0, 0), -1);
        const int line[] = {0, 1, 3, 4};
        scene.Model().AddPolyline(line, 0, 0.0, 0);
        scene.Model().EndObject();
    }
    scene.Show();
}

// What a view that never rendered before draws for the same model and transform.
std::vector<Segment> FreshSegments(int cubes, const Matrix3x4& transform, int mode, bool withLine = false)
{
    Scene fresh;
    ShowCubes(fresh, cubes, withLine);
    fresh.view.viewTransform = transform;
    return Sorted(fresh.Segments(mode));
}

// The links outlive a rendering: every later view draws as a fresh view does.
TEST(ProjectionCache, LinksKeptAcrossRenderingsDrawAsFreshOnes)
{
    const SettingsScope settings;
    Scene scene;
    ShowCubes(scene, 2);
    scene.view.viewTransform = ViewMatrixFor(VIEW_ISO);
    const Vec3d pivot(1.5, 0.25, 0);
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        for (int mode : {3, 5}) {
            EXPECT_EQ(Sorted(scene.Segments(mode)), FreshSegments(2, scene.view.viewTransform, mode)) << mode;
            EXPECT_TRUE(scene.view.projectedObjects.empty());
        }
        scene.view.viewTransform.RotateY(pivot, 0.7);
        scene.view.viewTransform.RotateX(pivot, 0.4);
    }
    // The same block serves every rendering.
    ASSERT_EQ(scene.view.keptLinks.size(), 2u);
    const TriangleLink* block = scene.view.keptLinks[0].links.Data();
    ASSERT_NE(block, nullptr);
    scene.Segments(3);
    EXPECT_EQ(scene.view.keptLinks[0].links.Data(), block);
}

// Shading links the triangles without neighbours, for hiding its
// polylines; the edges drawn after it, from the kept links or over the
// same projection, are a fresh view's.
TEST(ProjectionCache, ShadingAloneLeavesNothingTheEdgesTrust)
{
    const SettingsScope settings;
    Scene scene;
    ShowCubes(scene, 2, true);
    scene.view.viewTransform = ViewMatrixFor(VIEW_ISO);
    const std::vector<Segment> fresh = FreshSegments(2, scene.view.viewTransform, 3, true);
    ASSERT_FALSE(fresh.empty());
    for (int mode : {3, 5}) {
        scene.Segments(4);
        EXPECT_EQ(Sorted(scene.Segments(mode)), FreshSegments(2, scene.view.viewTransform, mode, true)) << mode;
    }

    // The shaded procedure in the shading-only mode, which builds the cache
    // without edges for the polyline, then the hidden lines over its
    // projection without the caches emptied between them.
    globalSettings.drawMode = DRAW_MODE_SHADED;
    RasterImage image;
    FillImage(image, 200, 200, RgbColor{0, 0, 0});
    {
        RenderTarget target(scene.view, &image);
        scene.view.RenderShaded(Box2i{0, 199, 0, 199}, target);
    }
    ASSERT_FALSE(scene.view.projectedObjects.empty());
    HDC dc = CreateRecordingDC(200, 200);
    scene.view.canvas->deviceContext = dc;
    {
        RenderTarget target(scene.view, nullptr);
        scene.view.RenderHiddenLine(Box2i{0, 199, 0, 199}, target);
    }
    const std::vector<Segment> drawn = Scene::SegmentsIn(dc->calls);
    scene.view.canvas->deviceContext = nullptr;
    DeleteDC(dc);
    EXPECT_EQ(Sorted(drawn), fresh);
}

// A square folded 46 degrees along its diagonal 0-2, both halves facing the viewer.
void ShowFold(Scene& scene)
{
    scene.Begin();
    scene.Model().BeginObject();
    for (const Vec3d& p : {Vec3d(-1, -1, 0), Vec3d(1, -1, 0.6), Vec3d(1, 1, 0), Vec3d(-1, 1, 0.6)})
        scene.Model().AddVertexFrom(p);
    scene.Model().AddTriangle(0, 1, 2);
    scene.Model().AddTriangle(0, 2, 3);
    scene.Model().EndObject();
    scene.Show();
}

TEST(ProjectionCache, ANewCreaseAngleRebuildsTheLinks)
{
    const SettingsScope settings;
    Scene scene;
    ShowFold(scene);
    for (double angle : {30.0, 60.0, 30.0}) {
        SCOPED_TRACE(testing::Message() << "crease angle " << angle);
        globalSettings.creaseAngle = angle;
        const std::vector<Segment> drawn = Sorted(scene.Segments(3));
        EXPECT_EQ(drawn.size(), angle < 46 ? 5u : 4u);  // the diagonal only as a crease
        Scene fresh;
        ShowFold(fresh);
        EXPECT_EQ(drawn, Sorted(fresh.Segments(3)));
    }
}

TEST(ProjectionCache, ANewModelDropsTheKeptLinks)
{
    const SettingsScope settings;
    Scene scene;
    ShowCubes(scene, 2);
    scene.view.viewTransform = ViewMatrixFor(VIEW_ISO);
    scene.Segments(3);
    EXPECT_EQ(scene.view.keptLinks.size(), 2u);
    scene.view.ResetCaches();
    EXPECT_TRUE(scene.view.keptLinks.empty());

    // Reloaded in place, as a document's Open does after ResetCaches.
    scene.Model().Clear();
    ShowCubes(scene, 3);
    scene.view.viewTransform = ViewMatrixFor(VIEW_ISO);
    EXPECT_EQ(Sorted(scene.Segments(3)), FreshSegments(3, scene.view.viewTransform, 3));
}

}  // namespace
