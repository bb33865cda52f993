/*
 * Draws small scenes built by hand in the numbered line modes and checks which points, segments
 * and colours come out: mode 0 draws points, 1 the triangle edges, 2 the creases and 3 the lines
 * left after hiding. A test builds its model between Begin and Show, then sets the turn or the
 * view box, and then renders into an image or a device context, or records the calls. Expected
 * positions come from projecting model points through the same view, which has to happen after a
 * rendering. The draw mode is a global setting, so each test starts with a SettingsScope.
 */
#include "view3d/RenderTestSupport.h"

#include "platform/ZafEvents.h"
#include "shell/CommandLine.h"
#include "view3d/ModelDocument.h"

namespace {

using namespace rendertest;

// The cube turned to the iso view, as the command line's view keyword does.
void ShowIsoCube(Scene& scene)
{
    // The model has to be complete before Show, and the turn is set after it, directly in the view
    // through the reference.
    scene.Begin();
    AddCube(scene.Model());
    scene.Show();
    Matrix3x4& t = scene.view.viewTransform;
    t = ViewMatrixFor(VIEW_ISO);
}

// The screen segments of cube edges or face diagonals, after a rendering.
std::vector<Segment> Projected(const Scene& scene, const std::vector<std::pair<int, int>>& edges)
{
    std::vector<Segment> segments;
    // The ends of a segment are put in a fixed order and the list is sorted, so neither the
    // direction nor the sequence of drawing matters in a comparison.
    for (const auto& [a, b] : edges)
        segments.push_back(Unordered(scene.Pixel(CubeCorner(a)), scene.Pixel(CubeCorner(b))));
    return Sorted(segments);
}

// Checks the three line modes on one cube. The expected lists are worked out from the geometry,
// not copied from an earlier rendering.
TEST(LineRenderer, CubeEdgesByMode)
{
    const SettingsScope settings;
    Scene scene;
    ShowIsoCube(scene);

    // Mode 1: every triangle edge once, 12 cube edges and 6 diagonals.
    const std::vector<Segment> wireframe = Sorted(scene.Segments(1));
    // Starts with the 12 cube edges; the loop adds the diagonals. The vertex numbers found there
    // are later used as corner numbers, so the cube's vertices must be stored in the order of
    // CubeCorner.
    std::vector<std::pair<int, int>> triangleEdges = CubeEdges();
    for (const ModelObject& object : scene.Model().Objects())
        for (int t = 0; t < object.triangleCount; ++t) {
            const Triangle& tri = object.triangles[t];
            for (int c = 0; c < 3; ++c) {
                const Vec3d& a = object.vertices[tri.Vertex(c)];
                const Vec3d& b = object.vertices[tri.Vertex((c + 1) % 3)];
                // Counts the coordinates in which the two ends differ: 1 along a cube edge, 2
                // along a face diagonal, as from (0,0,0) to (1,1,0).
                const int differing = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
                // The two triangles of a face run along their shared diagonal in opposite
                // directions. Taking it only from the lower to the higher number adds it once,
                // which gives 12 + 6 = 18.
                if (differing == 2 && tri.Vertex(c) < tri.Vertex((c + 1) % 3))
                    triangleEdges.emplace_back(tri.Vertex(c), tri.Vertex((c + 1) % 3));
            }
        }
    ASSERT_EQ(triangleEdges.size(), 18u);
    EXPECT_EQ(wireframe, Projected(scene, triangleEdges));

    // Mode 2: the creases only, exactly the 12 cube edges.
    const std::vector<Segment> edges = Sorted(scene.Segments(2));
    EXPECT_EQ(edges, Projected(scene, CubeEdges()));
    // std::includes needs both ranges sorted, which Sorted has seen to. It shows that the creases
    // land on the same pixels in both modes.
    EXPECT_TRUE(std::includes(wireframe.begin(), wireframe.end(), edges.begin(), edges.end()));

    // Mode 3: the 9 edges that do not meet the corner farthest away.
    int farthest = 0;
    // Larger than any transformed z here, so the first corner always replaces it. The smallest z
    // is the farthest from the viewer.
    double least = 1e300;
    for (int i = 0; i < 8; ++i) {
        Vec3d q;
        scene.view.viewTransform.Apply(q, CubeCorner(i));
        if (q.z < least) {
            least = q.z;
            farthest = i;
        }
    }
    // Three edges meet at the farthest corner and lie behind the cube, which leaves 12 - 3 = 9.
    std::vector<std::pair<int, int>> visible;
    for (const auto& e : CubeEdges())
        if (e.first != farthest && e.second != farthest)
            visible.push_back(e);
    ASSERT_EQ(visible.size(), 9u);
    EXPECT_EQ(Sorted(scene.Segments(3)), Projected(scene, visible));
    // Hidden line leaves no caches behind.
    EXPECT_TRUE(scene.view.projectedObjects.empty());
    EXPECT_FALSE(scene.view.rebuildCaches);
}

TEST(LineRenderer, TheWaitPointerShowsOnlyWhileAnUnforcedRenderingRuns)
{
    const SettingsScope settings;
    Scene scene;
    ShowIsoCube(scene);
    RasterImage image;
    FillImage(image, 40, 40, RgbColor{127, 127, 127});
    // Set by hand, because the test calls RenderSoftware itself to choose the last argument.
    globalSettings.drawMode = static_cast<DrawMode>(1);
    // Sets a pointer other than the arrow, so that a change made by a rendering can be seen.
    ZafEventManager::SendDeviceEvent(EVENT_CLASS_MOUSE, 7);
    // A forced rendering (into a caller's image) leaves the pointer alone.
    EXPECT_TRUE(scene.view.RenderSoftware(Box2i{0, 39, 0, 39}, &image, true));
    EXPECT_EQ(ZafEventManager::MouseImage(), 7);
    EXPECT_TRUE(scene.view.RenderSoftware(Box2i{0, 39, 0, 39}, &image, false));
    // An unforced rendering ends with the arrow, not with the pointer that was there before it.
    EXPECT_EQ(ZafEventManager::MouseImage(), MOUSE_IMAGE_ARROW);
    // A view that is not ready draws nothing and keeps the pointer.
    scene.view.ClearDirty();
    ZafEventManager::SendDeviceEvent(EVENT_CLASS_MOUSE, 7);
    EXPECT_FALSE(scene.view.RenderSoftware(Box2i{0, 39, 0, 39}, &image, false));
    EXPECT_EQ(ZafEventManager::MouseImage(), 7);
    // The pointer belongs to the event manager and outlives this scene, so it is put back for the
    // tests that follow.
    ZafEventManager::SendDeviceEvent(EVENT_CLASS_MOUSE, MOUSE_IMAGE_ARROW);
}

// Renders the same scene once into an image and once through a device context, then compares the
// two pixel by pixel. Both start from the same grey, since the lines cover only a few pixels.
TEST(LineRenderer, ImageAndDeviceGetTheSameBytes)
{
    const SettingsScope settings;
    const int width = 61, height = 47;
    const RgbColor background{127, 127, 127};
    for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        // A new scene for each mode, so caches filled in one mode cannot help or hide a mistake in
        // the next.
        Scene scene;
        ShowIsoCube(scene);
        scene.Object(0).material = 0;  // mode 0 draws only objects with a material

        RasterImage image;
        FillImage(image, width, height, background);
        ASSERT_TRUE(scene.Render(mode, &image, width, height));

        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
        ASSERT_NE(bitmap, nullptr);
        // Kept because the bitmap must be taken out of the context again before it can be deleted.
        HGDIOBJ old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(RGB(background.red, background.green, background.blue));
        // FillRect leaves out the right and bottom edges, so width and height cover the bitmap
        // exactly.
        const GdiRect all{0, 0, width, height};
        FillRect(dc, &all, brush);
        scene.view.canvas->deviceContext = dc;
        // Without an image the rendering goes to the canvas's device context, which is set just
        // before and cleared right after.
        ASSERT_TRUE(scene.Render(mode, nullptr, width, height));
        scene.view.canvas->deviceContext = nullptr;

        const DrawingSurface& surface = bitmap->surface;
        int differing = 0, drawn = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const RgbColor p = image.pixels[static_cast<size_t>(y) * width + x];
                const uint32_t expected = (uint32_t{p.red} << 16) | (uint32_t{p.green} << 8) | p.blue;
                differing += surface.Get(x, y) != expected;
                drawn += expected != 0x7f7f7fu;
            }
        EXPECT_EQ(differing, 0);
        // Two blank pictures would also be equal, so some pixels must differ from the background.
        EXPECT_GE(drawn, 8);  // mode 0: the 8 corners
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteObject(brush);
        DeleteDC(dc);
    }
}

// Five of the eight points lie in or on the box from -1 to 1. The other three are outside, two of
// them by 0.0001, about 0.005 of a pixel at this size, so points rounded to pixels first could not
// be told apart.
TEST(LineRenderer, PointsOnTheBorderAreDrawnOutsideNot)
{
    const SettingsScope settings;
    Scene scene;
    scene.Begin();
    scene.Model().BeginObject();
    // On the corners and sides of the box below, inside it, and just outside.
    const std::vector<Vec3d> points = {{-1, -1, 0}, {1, 1, 0},      {1, -1, 0},     {-1, 0.5, 0},
                                       {0, 0, 0},   {1.0001, 0, 0}, {0, -1.0001, 0}, {-5, 3, 0}};
    for (const Vec3d& p : points)
        scene.Model().AddVertexFrom(p);
    // The triangle uses three of the eight vertices, yet five points are expected: mode 0 goes by
    // the vertices, not by the triangles.
    scene.Model().AddTriangle(0, 1, 2);
    scene.Model().EndObject();
    scene.Show();
    scene.Object(0).material = 0;
    scene.view.viewBox = Box3d{-1, 1, -1, 1, -1, 1};

    const std::vector<std::string> calls = scene.Record(0, 101, 101);
    EXPECT_EQ(CountCalls(calls, "SetPixelV"), 5);
    // The points set only the colour: no pen is made.
    EXPECT_EQ(CountCalls(calls, "SelectObject"), 0);
}

// The polylines run along x = 3 and y = 3, past the box from -1 to 1. Each spans the full extent
// of the box in its other direction, so only the side it lies beyond rules it out.
TEST(LineRenderer, SegmentsOutsideTheVisibleBoxDrawNothing)
{
    const SettingsScope settings;
    Scene scene;
    scene.Begin();
    scene.Model().BeginObject();
    for (const Vec3d& p : std::vector<Vec3d>{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {3, -2, 0}, {3, 2, 0}, {-2, 3, 0},
                                             {2, 3, 0}})
        scene.Model().AddVertexFrom(p);
    scene.Model().AddTriangle(0, 1, 2);
    // Indices into the vertices added above: 3 and 4 are the points at x = 3, 5 and 6 those at y =
    // 3.
    const int right[] = {3, 4}, above[] = {5, 6};
    scene.Model().AddPolyline(right, 0, 0.0, 0);
    scene.Model().AddPolyline(above, 0, 0.0, 0);
    scene.Model().EndObject();
    scene.Show();
    scene.view.viewBox = Box3d{-1, 1, -1, 1, -1, 1};
    // Both polylines lie beyond one side of the box; only the triangle shows.
    for (int mode : {1, 2, 3})
        EXPECT_EQ(scene.Segments(mode, 101, 101).size(), 3u) << "mode " << mode;
}

// Fills both caches first and then renders in mode 6, which has to succeed, draw nothing and
// neither clear nor extend them.
TEST(LineRenderer, OtherModesDrawNothingAndKeepTheCaches)
{
    const SettingsScope settings;
    Scene scene;
    ShowIsoCube(scene);
    scene.Segments(2);
    ASSERT_EQ(scene.view.edgeCache.size(), 1u);  // mode 2 keeps its links
    // Built directly, because a hidden line rendering would have emptied the list again by its
    // end.
    scene.view.BuildProjectedObjects();
    // Starts as false, so the true expected below must come from the rendering.
    bool result = false;
    const std::vector<std::string> calls = scene.Record(6, 200, 200, &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(CountCalls(calls, "Polyline"), 0);
    EXPECT_EQ(CountCalls(calls, "SetPixelV"), 0);
    EXPECT_EQ(scene.view.edgeCache.size(), 1u);
    EXPECT_EQ(scene.view.projectedObjects.size(), 1u);
}

TEST(LineRenderer, EachObjectGetsItsOwnMaterialAfterAPolyline)
{
    const SettingsScope settings;
    Scene scene;
    scene.Begin();
    PolygonData& model = scene.Model();
    // Makes material 3 red, (1, 0, 0), and material 5 cyan, (0, 1, 1); 1, 2 and 4 are blue. They
    // follow the builder's material 0, so each gets the index m.
    for (int m = 1; m <= 5; ++m)
        model.AppendMaterial(Material(m == 3 ? 1.0 : 0.0, m == 5 ? 1.0 : 0.0, m == 3 ? 0.0 : 1.0));
    // Left: a cube of material 3 with a polyline of material 5 across it; right: a cube of material 3.
    model.BeginObject();
    AddCubeFaces(model, Vec3d(-2, 0, 0), 3);
    const int diagonal[] = {0, 7};
    model.AddPolyline(diagonal, 5, 0.0, 0);
    model.EndObject();
    AddCube(model, Vec3d(2, 0, 0), 3);
    scene.Show();
    // The polyline of material 5 must not become the material of its object.
    ASSERT_EQ(scene.Object(0).material, 3);
    ASSERT_EQ(scene.Object(1).material, 3);
    scene.view.viewTransform = ViewMatrixFor(VIEW_ISO);

    // Turns a material's line colour into bytes with the image's own pen conversion, so its
    // rounding is not repeated here.
    const auto penOf = [&](int material) {
        RasterImage pen;
        const Vec3d c = scene.view.MaterialLineColor(material);
        pen.SetPenColorUnit(c.x, c.y, c.z);
        return pen.penColor;
    };
    const RgbColor three = penOf(3), five = penOf(5);
    // If both materials gave the same pen, the counts below would say nothing.
    ASSERT_FALSE(three.red == five.red && three.green == five.green && three.blue == five.blue);
    const int width = 160, height = 80;
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        RasterImage image;
        FillImage(image, width, height, RgbColor{0, 0, 0});
        ASSERT_TRUE(scene.Render(mode, &image, width, height));
        // The screen column of the origin, which lies between the cubes at -2 and 2. It is read
        // after the rendering, like the other projected positions.
        const int split = scene.Pixel(Vec3d(0, 0, 0)).x;
        int inThree = 0, inFive = 0, fiveOnTheLeft = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const RgbColor p = image.pixels[static_cast<size_t>(y) * width + x];
                const bool isThree = p.red == three.red && p.green == three.green && p.blue == three.blue;
                const bool isFive = p.red == five.red && p.green == five.green && p.blue == five.blue;
                if (x > split) {
                    inThree += isThree;
                    inFive += isFive;
                } else {
                    fiveOnTheLeft += isFive;
                }
            }
        EXPECT_GT(inThree, 20);
        // A pen left over from the polyline would show here, as the right cube is drawn after it
        // and has the same material as the left one.
        EXPECT_EQ(inFive, 0);
        if (mode != 3) {  // the polyline runs inside the left cube, hidden there
            EXPECT_GT(fiveOnTheLeft, 0);
        }
    }
}

} // namespace
