// The OpenGL edge passes on shown host windows, judged against the software
// renderer's picture of the same view: the lines of one lie within a pixel
// of the other's, and OpenGL reports no error after the passes.
#include "model/Normals.h"
#include "platform/Wgl.h"
#include "shell/CommandLine.h"
#include "shell/GlobalSettings.h"
#include "shell/RasterImage.h"
#include "tools/ShownModel.h"
#include "view3d/ModelConversionSuite.h"
#include "view3d/RenderTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using rendertest::AddCube;
using rendertest::SettingsScope;

constexpr int WIDTH = 200;
constexpr int HEIGHT = 150;

// RGB rows from the top.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    uint32_t At(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

Shot FromScreen(const DrawingSurface* screen)
{
    Shot shot;
    if (!screen)
        return shot;
    shot.width = screen->Width();
    shot.height = screen->Height();
    shot.rgb.assign(screen->Bytes(), screen->Bytes() + screen->ByteCount());
    return shot;
}

// The software renderer's picture of the view as it stands, on the canvas's background.
Shot Software(ModelView& view, int width, int height)
{
    RasterImage image;
    image.width = width;
    image.height = height;
    image.pixels = std::make_unique<RgbColor[]>(static_cast<size_t>(width) * height);
    view.RenderOnBackground(image, true);
    Shot shot;
    shot.width = width;
    shot.height = height;
    for (int i = 0; i < width * height; ++i) {
        const RgbColor& c = image.pixels[static_cast<size_t>(i)];
        shot.rgb.insert(shot.rgb.end(), {c.red, c.green, c.blue});
    }
    return shot;
}

// Whether a pixel within one of the point differs from the background.
bool LineNear(const Shot& shot, const IntPoint& point)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (shot.Inside(point.x + dx, point.y + dy) && shot.At(point.x + dx, point.y + dy) != shot.At(0, 0))
                return true;
    return false;
}

// The pixels of a picture that are not the background.
int CountDrawn(const Shot& shot, uint32_t background)
{
    int count = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            count += shot.At(x, y) != background;
    return count;
}

// Every pixel of colour `colour` in `from` has one of that colour within a
// pixel in `to`; how many have none.
int Strays(const Shot& from, const Shot& to, uint32_t colour)
{
    int strays = 0;
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x) {
            if (from.At(x, y) != colour)
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = to.Inside(x + dx, y + dy) && to.At(x + dx, y + dy) == colour;
            strays += !near;
        }
    return strays;
}

// The lines of colour `colour` in both pictures lie within a pixel of each
// other, but for `slack` pixels (where lines of two colours meet).
void ExpectSameLines(const Shot& gl, const Shot& software, uint32_t colour, const std::string& where, int slack = 0)
{
    ASSERT_EQ(gl.width, software.width) << where;
    ASSERT_EQ(gl.height, software.height) << where;
    EXPECT_GT(CountDrawn(software, software.At(0, 0)), 0) << where << ": the software picture is empty";
    EXPECT_LE(Strays(gl, software, colour), slack) << where << ": OpenGL lines the software picture lacks";
    EXPECT_LE(Strays(software, gl, colour), slack) << where << ": software lines OpenGL lacks";
}

// The error OpenGL holds after the last paint, read with the canvas's context current.
GLenum GlErrorAfterPaint(ShownModel& shown)
{
    GLCanvas* canvas = shown.Canvas();
    if (!canvas->context || !wglMakeCurrent(canvas->windowDC, canvas->context))
        return GL_INVALID_OPERATION;
    const GLenum error = glGetError();
    wglMakeCurrent(nullptr, nullptr);
    return error;
}

// A shown model of 200 x 150 pixels from a file of the fixture folder.
struct ShownFile {
    ShownModel shown{WIDTH, HEIGHT};

    ShownFile(const harness::Sandbox& box, const std::string& name, FileType type)
    {
        EXPECT_TRUE(shown.Open(box.Path(name).string(), type)) << name;
        shown.Show();
    }
    ModelView& View() { return *shown.View(); }

    // Paints in the mode with fresh lists and returns the picture; no GL error.
    Shot Paint(int mode, const std::string& where)
    {
        globalSettings.drawMode = static_cast<DrawMode>(mode);
        View().rebuildCaches = true;
        View().MarkDirty();
        shown.Paint();
        EXPECT_EQ(GlErrorAfterPaint(shown), static_cast<GLenum>(GL_NO_ERROR)) << where;
        return FromScreen(shown.Screen());
    }
    Shot SoftwarePicture(int mode)
    {
        globalSettings.drawMode = static_cast<DrawMode>(mode);
        return Software(View(), WIDTH, HEIGHT);
    }

    // Replaces the model with one the builder makes, in the front view.
    void Rebuild(const std::function<void(PolygonData&)>& build)
    {
        ModelView& view = View();
        view.ResetCaches();
        PolygonData& model = view.Model();
        model.Clear();
        model.BeginLoad();
        build(model);
        model.EndLoad();
        ComputeBoundingCube(model, model.homeBox);
        view.viewTransform = Matrix3x4();
        view.viewBox = model.homeBox;
        view.MarkDirty();
    }
};

// The line colour of the model's material against the grey canvas: the
// first colour of the software edge picture.
uint32_t LineColour(ShownFile& shown)
{
    const Shot software = shown.SoftwarePicture(DRAW_MODE_EDGES);
    for (int y = 0; y < software.height; ++y)
        for (int x = 0; x < software.width; ++x)
            if (software.At(x, y) != software.At(0, 0))
                return software.At(x, y);
    return 0;
}

// A mode and the hidden-line setting it runs with.
struct EdgeMode {
    int mode;
    int depthBuffer;
    const char* name;
};

constexpr EdgeMode LINE_MODES[] = {
    {DRAW_MODE_EDGES, 1, "edges"},
    {DRAW_MODE_HIDDEN_LINE, 0, "own hidden line"},
    {DRAW_MODE_HIDDEN_LINE, 1, "hidden line over depth"},
    {DRAW_MODE_SHADED_EDGES, 0, "shaded, own hidden line"},
    {DRAW_MODE_SHADED_EDGES, 1, "shaded, edges over depth"},
};

void AddMaterial(PolygonData& model, const Vec3d& colour)
{
    Material m;
    m.display = colour;
    m.diffuse = colour;
    model.AppendMaterial(m);
}

// Two cubes, the second up and to the right and nearer, so that it hides a
// corner of the first.
void TwoCubes(PolygonData& model)
{
    AddMaterial(model, Vec3d(1.0, 1.0, 1.0));
    AddCube(model, Vec3d(0, 0, 0), 0);
    AddCube(model, Vec3d(1.2, 0.9, 1.5), 0);
}

}  // namespace

TEST_F(ModelConversion, GlEdgeModesDrawTheSoftwareLines)
{
    const SettingsScope settings;
    const struct {
        const char* file;
        FileType type;
        const char* view;
    } files[] = {
        {"cube.stl", FILE_TYPE_STL_TEXT, ""},
        {"cube.stl", FILE_TYPE_STL_TEXT, "iso"},
        {"ball.stl", FILE_TYPE_STL_TEXT, ""},
    };
    for (const auto& file : files) {
        ShownFile shown(*box_, file.file, file.type);
        if (*file.view)
            shown.shown.document->SetViewOrientation(ViewMatrixFor(ParseViewWord(file.view)));
        ASSERT_NE(shown.shown.Canvas()->context, nullptr);
        const uint32_t line = LineColour(shown);
        for (const EdgeMode& mode : LINE_MODES) {
            const std::string where = std::string(file.file) + " " + file.view + ", " + mode.name;
            globalSettings.depthBufferHiddenLine = mode.depthBuffer;
            const Shot gl = shown.Paint(mode.mode, where);
            const Shot software = shown.SoftwarePicture(mode.mode);
            ExpectSameLines(gl, software, line, where);
        }
    }
}

TEST_F(ModelConversion, GlEdgeModesOnTwoObjectsHideTheFarCorner)
{
    const SettingsScope settings;
    ShownFile shown(*box_, "cube.stl", FILE_TYPE_STL_TEXT);
    shown.Rebuild(TwoCubes);
    const uint32_t line = LineColour(shown);
    for (const EdgeMode& mode : LINE_MODES) {
        globalSettings.depthBufferHiddenLine = mode.depthBuffer;
        const Shot gl = shown.Paint(mode.mode, mode.name);
        const Shot software = shown.SoftwarePicture(mode.mode);
        ExpectSameLines(gl, software, line, mode.name);
        // The near cube's face covers the far cube's top right corner.
        const bool drawn = LineNear(gl, shown.View().ScreenPoint(1.0, 1.0));
        if (mode.mode == DRAW_MODE_EDGES) {
            EXPECT_TRUE(drawn);
        } else if (mode.mode == DRAW_MODE_HIDDEN_LINE) {
            EXPECT_FALSE(drawn) << mode.name;
        }
    }
}

TEST_F(ModelConversion, GlIsoCubeShowsItsNineVisibleEdges)
{
    const SettingsScope settings;
    ShownFile shown(*box_, "cube.stl", FILE_TYPE_STL_TEXT);
    shown.shown.document->SetViewOrientation(ViewMatrixFor(VIEW_ISO));
    for (const int depthBuffer : {0, 1}) {
        globalSettings.depthBufferHiddenLine = depthBuffer;
        const Shot gl = shown.Paint(DRAW_MODE_HIDDEN_LINE, "iso");
        // The middle of every edge of the cube: the three that meet at the far
        // corner are hidden, the other nine drawn.
        const ModelView& view = shown.View();
        int drawn = 0;
        for (const auto& [a, b] : rendertest::CubeEdges()) {
            const Vec3d p = rendertest::CubeCorner(a);
            const Vec3d q = rendertest::CubeCorner(b);
            Vec3d middle{(p.x + q.x + 2.0) / 4.0, (p.y + q.y + 2.0) / 4.0, (p.z + q.z + 2.0) / 4.0};
            Vec3d seen;
            view.viewTransform.Apply(seen, middle);
            drawn += LineNear(gl, view.ScreenPoint(seen.x, seen.y));
        }
        EXPECT_EQ(drawn, 9) << "depth buffer " << depthBuffer;
    }
}

TEST_F(ModelConversion, GlEdgePassesColourEveryKindOfMaterialWithoutError)
{
    const SettingsScope settings;
    // Per-vertex colours blend along an OpenGL line but not in software, so
    // those lines are only required to be there.
    const struct {
        const char* name;
        std::function<void(PolygonData&)> build;
        std::function<void(ModelObject&)> after;
        bool sameColours = true;
    } kinds[] = {
        {"object material", [](PolygonData& m) { TwoCubes(m); }, nullptr},
        {"per-triangle materials",
         [](PolygonData& m) {
             AddMaterial(m, Vec3d(1, 0, 0));
             AddMaterial(m, Vec3d(0, 0, 1));
             AddCube(m);
         },
         [](ModelObject& object) {
             object.material = -1;
             // Each face in its own colour, the two alternating.
             for (int t = 0; t < object.triangleCount; ++t)
                 object.triangleMaterials.GrowToIndex(t) = t / 2 % 2;
         }},
        {"per-vertex materials",
         [](PolygonData& m) {
             AddMaterial(m, Vec3d(1, 0, 0));
             AddMaterial(m, Vec3d(0, 1, 0));
             AddCube(m);
         },
         [](ModelObject& object) {
             object.material = -1;
             // Out of range on purpose for the last corner: an index the table lacks.
             for (int v = 0; v < object.vertexCount; ++v)
                 object.vertexMaterials.GrowToIndex(v) = v == 7 ? 5 : v % 2;
         },
         false},
        {"no material", [](PolygonData& m) { AddCube(m); },
         [](ModelObject& object) { object.material = -1; }},
    };
    for (const auto& kind : kinds) {
        ShownFile shown(*box_, "cube.stl", FILE_TYPE_STL_TEXT);
        shown.Rebuild(kind.build);
        if (kind.after)
            kind.after(static_cast<ModelObject&>(*shown.View().Model().Objects().Nth(0)));
        // No two edges of the cube meet on the screen but at corners, so the
        // colour of each does not depend on which is drawn last.
        shown.shown.document->SetViewOrientation(ViewMatrixFor(VIEW_ISO));
        for (const EdgeMode& mode : LINE_MODES) {
            globalSettings.depthBufferHiddenLine = mode.depthBuffer;
            const std::string where = std::string(kind.name) + ", " + mode.name;
            const Shot gl = shown.Paint(mode.mode, where);
            EXPECT_GT(CountDrawn(gl, gl.At(0, 0)), 0) << where;
            if (!kind.sameColours || mode.mode == DRAW_MODE_SHADED_EDGES)
                continue;
            // Lines only: every colour but the background's is a line's.
            const Shot software = shown.SoftwarePicture(mode.mode);
            std::set<uint32_t> colours;
            for (int y = 0; y < HEIGHT; ++y)
                for (int x = 0; x < WIDTH; ++x)
                    colours.insert(software.At(x, y));
            colours.erase(software.At(0, 0));
            EXPECT_FALSE(colours.empty()) << where;
            // A corner where two colours meet may go either way.
            const int slack = colours.size() > 1 ? 8 : 0;
            for (const uint32_t colour : colours)
                ExpectSameLines(gl, software, colour, where, slack);
        }
    }
}

TEST_F(ModelConversion, GlEdgeListsAreReplayedUntilTheViewChanges)
{
    const SettingsScope settings;
    ShownFile shown(*box_, "cube.stl", FILE_TYPE_STL_TEXT);
    for (const EdgeMode& mode : LINE_MODES) {
        globalSettings.depthBufferHiddenLine = mode.depthBuffer;
        const Shot first = shown.Paint(mode.mode, mode.name);
        const int n = shown.View().Model().Objects().Count();
        GLCanvas* canvas = shown.shown.Canvas();
        ASSERT_TRUE(wglMakeCurrent(canvas->windowDC, canvas->context));
        EXPECT_TRUE(glIsList(static_cast<GLuint>(n + 1))) << mode.name << ": no edge list after a paint";
        wglMakeCurrent(nullptr, nullptr);

        // Lists kept: a repaint replays them and shows the same picture,
        // although the links now say nothing of the view.
        for (TriangleLinkArray& links : shown.View().edgeCache)
            for (TriangleLink& link : links)
                link.viewNormal = Vec3d(0, 0, 0);
        shown.shown.Paint();
        EXPECT_EQ(FromScreen(shown.shown.Screen()).rgb, first.rgb) << mode.name << ": not replayed";

        // A rebuild drops them: the iso view shows other lines.
        shown.shown.document->SetViewOrientation(ViewMatrixFor(VIEW_ISO));
        const Shot iso = shown.Paint(mode.mode, mode.name);
        EXPECT_NE(iso.rgb, first.rgb) << mode.name << ": the old view's lists replayed";
        shown.shown.document->SetViewOrientation(ViewMatrixFor(VIEW_FRONT));
    }
}

// Stretched along x, a ball seen from above-right turns its rim: the
// silhouette of the stretched shape lies where the true normals turn away,
// which the plainly turned face normals misplace.
TEST_F(ModelConversion, GlSilhouetteOfAStretchedObjectFollowsItsShape)
{
    const SettingsScope settings;
    ShownFile shown(*box_, "ball.stl", FILE_TYPE_STL_TEXT);
    ModelObject& ball = static_cast<ModelObject&>(*shown.View().Model().Objects().Nth(0));
    ball.transform = Matrix3x4();
    ball.transform.Edit().X = Vec3d(6.0, 0.0, 0.0);
    PolygonData& model = shown.View().Model();
    ComputeBoundingCube(model, model.homeBox);
    shown.View().viewBox = model.homeBox;
    shown.shown.document->SetViewOrientation(ViewMatrixFor(VIEW_ISO));
    globalSettings.depthBufferHiddenLine = 1;
    const Shot gl = shown.Paint(DRAW_MODE_EDGES, "stretched ball");
    const Shot software = shown.SoftwarePicture(DRAW_MODE_EDGES);
    ExpectSameLines(gl, software, LineColour(shown), "stretched ball");
}

TEST_F(ModelConversion, GlEdgeModesSurviveNotANumberCorners)
{
    const SettingsScope settings;
    const char* file = "nanb.stl";
    ShownFile shown(*box_, file, FILE_TYPE_STL_BINARY);
    // Paint checks that no GL error is left behind.
    for (const EdgeMode& mode : LINE_MODES) {
        globalSettings.depthBufferHiddenLine = mode.depthBuffer;
        shown.Paint(mode.mode, std::string(file) + ", " + mode.name);
    }
}
