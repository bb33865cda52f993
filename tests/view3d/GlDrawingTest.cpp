// The OpenGL draw modes on shown host windows, judged against the software
// renderer's picture of the same view, and the GL objects they keep.
#include "model/ModelStatistics.h"
#include "platform/Wgl.h"
#include "shell/ColorTables.h"
#include "shell/CommandLine.h"
#include "shell/ValueRestorer.h"
#include "shell/RasterImage.h"
#include "tools/ShownModel.h"
#include "view3d/ModelConversionSuite.h"
#include "view3d/RenderTestSupport.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using rendertest::AddCube;
using rendertest::AddCubeFaces;
using rendertest::SettingsScope;

constexpr int WIDTH = 200;
constexpr int HEIGHT = 150;

// The canvas's context current for a check, released afterwards.
class CurrentContext {
public:
    // Without a context && stops before wglMakeCurrent, and Current() is false; tests check it
    // before they ask OpenGL anything.
    explicit CurrentContext(const GLCanvas* canvas)
        : current_(canvas->context && wglMakeCurrent(canvas->windowDC, canvas->context))
    {
    }
    ~CurrentContext()
    {
        // Releases only what the constructor made current, so a failed one leaves the thread's
        // context alone.
        if (current_)
            wglMakeCurrent(nullptr, nullptr);
    }
    // A copy would release the context a second time, in the middle of the other's scope.
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;
    bool Current() const { return current_; }

private:
    bool current_;
};

// The first OpenGL error a full repaint raised (0 none).
GLenum PaintError(ShownModel& shown)
{
    {
        // This block empties the error flags left by earlier work and then gives the context up,
        // so the paint below starts with none current.
        CurrentContext context(shown.Canvas());
        EXPECT_TRUE(context.Current());
        // glGetError hands out one flag a call, so it is asked until it has none left.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    shown.Paint();
    // The flags belong to the context and outlast the paint, so they can be read once it is
    // current again.
    CurrentContext context(shown.Canvas());
    return glGetError();
}

// A model made through the builder, shown in a host window.
struct GlScene {
    // Declared before shown and so destroyed after it: the view points at this reader until the
    // window is gone.
    ModelReader reader{FILE_TYPE_STL_TEXT};
    ShownModel shown{WIDTH, HEIGHT};

    // Loading stays open from here until Show, so a test adds materials and objects in between.
    GlScene() { Model().BeginLoad(); }
    PolygonData& Model() { return reader.model; }
    ModelView& View() { return *shown.View(); }
    ModelObject& Object(int n) { return static_cast<ModelObject&>(*Model().Objects().Nth(n)); }

    // Ends the load and shows the model straight on (or in the given view, boxed by box).
    void Show(const Matrix3x4& view = Matrix3x4(), const Box3d* box = nullptr)
    {
        // Order matters: EndLoad closes the model, the bounding cube is computed from it into
        // homeBox, the view takes reader and box, and only then does the window appear, since
        // showing it paints.
        Model().EndLoad();
        ComputeBoundingCube(Model(), Model().homeBox);
        View().modelReader = &reader;
        View().viewTransform = view;
        View().viewBox = box ? *box : Model().homeBox;
        View().MarkDirty();
        shown.Show();
    }
};

// A view that turns the model to show three faces of a cube, and its box.
Matrix3x4 TurnedView()
{
    Matrix3x4 m;
    m.RotateAboutAxis(1.0, 1.0, 0.0, 0.6);
    return m;
}

const Box3d TURNED_BOX{-2.0, 2.0, -2.0, 2.0, -2.0, 2.0};

// count holds all mismatches, first only the text of the earliest in row order.
struct Mismatch {
    int count = 0;
    std::string first;
};

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    // Blue, green, red in turn. Each channel is judged alone, so 102030 and 122232 match at
    // tolerance 2, and 102030 and 132030 do not.
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

uint32_t ImagePixel(const RasterImage& image, int x, int y)
{
    const RgbColor c = image.GetPixel(static_cast<size_t>(y) * image.width + x);
    return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
}

uint32_t Background(ShownModel& shown)
{
    const RgbColor c = PaletteColor(shown.Canvas()->colorIndex);
    return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
}

// Pixels of one picture that no pixel of the other within reach matches
// within 2 per channel, both ways. With lines only set, background pixels
// are not judged: where dense lines meet, the two rasterisations leave
// different holes.
Mismatch Compare(const DrawingSurface& gl, const RasterImage& software, int reach, bool linesOnly,
                 uint32_t background)
{
    Mismatch result;
    EXPECT_EQ(gl.Width(), software.width);
    EXPECT_EQ(gl.Height(), software.height);
    // A difference in size is reported above; the smaller size keeps the reads below inside both
    // pictures.
    const int w = std::min(gl.Width(), software.width);
    const int h = std::min(gl.Height(), software.height);
    // Looks for the colour around x, y in the other picture; inGl says that this is the GL one.
    // Reach 1 searches 9 pixels, reach 2 searches 25, less those beyond the border.
    const auto matched = [&](uint32_t colour, int x, int y, bool inGl) {
        if (linesOnly && colour == background)
            return true;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u < 0 || v < 0 || u >= w || v >= h)
                    continue;
                if (Near(colour, inGl ? gl.Get(u, v) : ImagePixel(software, u, v), 2))
                    return true;
            }
        return false;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = gl.Get(x, y);
            const uint32_t b = ImagePixel(software, x, y);
            // Both ways, because one is not enough: where GL misses a line, its background pixel
            // passes, and only the renderer's line pixel finds no partner.
            if (Near(a, b, 2) || (matched(a, x, y, false) && matched(b, x, y, true)))
                continue;
            if (result.count++ == 0) {
                char text[80];
                std::snprintf(text, sizeof text, "at %d,%d GL %06x, renderer %06x", x, y, a, b);
                result.first = text;
            }
        }
    return result;
}

// The GL picture of the shown view against the renderer's of the same view and size.
void ExpectLikeRenderer(ShownModel& shown, int reach, const std::string& where)
{
    RasterImage image;
    // The renderer draws into an image of the screen's size, as Compare goes pixel by pixel.
    rendertest::FillImage(image, shown.Screen()->Width(), shown.Screen()->Height(), RgbColor{0, 0, 0});
    shown.View()->RenderOnBackground(image, true);
    // Any mode but plain shading counts as lines, so its background pixels are not judged.
    const bool lines = globalSettings.drawMode != DRAW_MODE_SHADED;
    const Mismatch m = Compare(*shown.Screen(), image, reach, lines, Background(shown));
    EXPECT_EQ(m.count, 0) << where << ": first " << m.first;
}

int CountColour(const DrawingSurface& screen, uint32_t colour)
{
    int n = 0;
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x)
            n += screen.Get(x, y) == colour;
    return n;
}

std::shared_ptr<RasterImage> SolidImage(int width, int height, RgbColor colour)
{
    auto image = std::make_shared<RasterImage>();
    rendertest::FillImage(*image, width, height, colour);
    return image;
}

// A square in z = 0 facing the viewer, its corners textured 0..1, in the material.
void AddTexturedSquare(PolygonData& model, int material)
{
    model.BeginObject();
    const int t[4] = {model.AddTexCoord(0, 0), model.AddTexCoord(1, 0), model.AddTexCoord(1, 1),
                      model.AddTexCoord(0, 1)};
    // v[i] and t[i] name the same corner, counter-clockwise from the lower left as seen from +z.
    // The two triangles share the diagonal from v[0] to v[2] and keep that direction.
    const int v[4] = {model.AddVertex(-1, -1, 0), model.AddVertex(1, -1, 0), model.AddVertex(1, 1, 0),
                      model.AddVertex(-1, 1, 0)};
    model.AddTriangle(v[0], v[1], v[2], -1, -1, -1, material, t[0], t[1], t[2]);
    model.AddTriangle(v[0], v[2], v[3], -1, -1, -1, material, t[0], t[2], t[3]);
    model.EndObject();
}

int TexturedMaterial(PolygonData& model, RgbColor texel, int width = 4, int height = 4)
{
    // Red, with no green or blue, so a blue or green pixel can only come from the texture.
    Material m(1.0, 0.0, 0.0);
    m.texture = SolidImage(width, height, texel);
    return model.AppendMaterial(m);
}

}  // namespace

// ---- Against the software renderer ----

TEST_F(ModelConversion, GlModesMatchTheRenderer)
{
    SettingsScope settings;
    for (const char* file : {"cube.stl", "ball.stl"})
        for (int mode : {DRAW_MODE_POINTS, DRAW_MODE_WIREFRAME, DRAW_MODE_SHADED}) {
            const std::string where = std::string(file) + " mode " + std::to_string(mode);
            // Set before the model is opened and shown, since Show already paints in this mode.
            globalSettings.drawMode = mode;
            ShownModel shown(WIDTH, HEIGHT);
            ASSERT_TRUE(shown.Open(box_->Path(file).string(), FILE_TYPE_STL_TEXT)) << where;
            shown.Show();
            EXPECT_EQ(PaintError(shown), GLenum{GL_NO_ERROR}) << where;
            // Two empty pictures would agree, so something must differ from the background first.
            EXPECT_NE(CountColour(*shown.Screen(), Background(shown)), WIDTH * HEIGHT) << where << ": nothing drawn";
            // Per-vertex lighting meets the ball's silhouette a pixel further out.
            ExpectLikeRenderer(shown, mode == DRAW_MODE_SHADED && std::string(file) == "ball.stl" ? 2 : 1, where);
        }
}

TEST(GlDrawing, TwoObjectsPerTriangleAndObjectMaterialsMatchTheRenderer)
{
    SettingsScope settings;
    for (int mode : {DRAW_MODE_POINTS, DRAW_MODE_WIREFRAME, DRAW_MODE_SHADED}) {
        globalSettings.drawMode = mode;
        GlScene scene;
        const int red = scene.Model().AppendMaterial(Material(0.8, 0.1, 0.1));
        const int green = scene.Model().AppendMaterial(Material(0.1, 0.7, 0.2));
        // Apart on the screen: the GL lines are depth tested, the renderer's are not.
        AddCube(scene.Model(), Vec3d(-2.2, 0, 0), red);
        AddCube(scene.Model(), Vec3d(2.2, 0.3, -0.5), green);
        const Box3d box{-4.5, 4.5, -4.5, 4.5, -4.5, 4.5};
        scene.Show(TurnedView(), &box);
        // Then the first cube's triangles alternate between the two
        // materials, and a change of mode compiles the lists anew. (Not in
        // wireframe: GL's lines are depth tested, the renderer's drawn in
        // order, and where a back edge runs along a front edge of the other
        // colour the two differ.)
        ModelObject& first = scene.Object(0);
        if (mode != DRAW_MODE_WIREFRAME) {
            // Material -1 on the object hands the choice to its triangles, which need an entry
            // each: triangles 0, 3 and 6 get green, 1, 2, 4 and 5 red.
            first.material = -1;
            first.triangleMaterials.SetSize(first.triangleCount);
            for (int t = 0; t < first.triangleCount; ++t)
                first.triangleMaterials[t] = t % 3 ? red : green;
        }
        // A paint in another mode comes in between, because the lists made by Show would otherwise
        // be replayed with the old materials.
        globalSettings.drawMode = mode == DRAW_MODE_SHADED ? DRAW_MODE_POINTS : DRAW_MODE_SHADED;
        scene.shown.Paint();
        globalSettings.drawMode = mode;
        EXPECT_EQ(PaintError(scene.shown), GLenum{GL_NO_ERROR}) << "mode " << mode;
        ExpectLikeRenderer(scene.shown, 1, "mode " + std::to_string(mode));
    }
}

TEST(GlDrawing, MirroredObjectIsLitOnItsOutside)
{
    SettingsScope settings;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    GlScene scene;
    AddCube(scene.Model(), Vec3d(0, 0, 0), scene.Model().AppendMaterial(Material(0.5, 0.6, 0.7)));
    // Turning X round makes the transform a mirror: corners that ran counter-clockwise on the
    // screen now run clockwise, so a test of facing by corner order alone would take the outside
    // for the inside.
    scene.Object(0).transform.Edit().X = Vec3d(-1.0, 0.0, 0.0);
    scene.Show(TurnedView(), &TURNED_BOX);
    EXPECT_EQ(PaintError(scene.shown), GLenum{GL_NO_ERROR});
    ExpectLikeRenderer(scene.shown, 1, "mirrored");
}

TEST(GlDrawing, DepthOnlyShadingFillsTheDepthBufferInTheBackgroundColour)
{
    SettingsScope settings;
    globalSettings.drawMode = DRAW_MODE_HIDDEN_LINE;
    globalSettings.depthBufferHiddenLine = 1;
    GlScene scene;
    AddCube(scene.Model(), Vec3d(0, 0, 0), scene.Model().AppendMaterial(Material(0.9, 0.2, 0.1)));
    scene.Show(TurnedView(), &TURNED_BOX);
    EXPECT_EQ(PaintError(scene.shown), GLenum{GL_NO_ERROR});
    // Only the edges drawn over the depth buffer show on the background, in
    // one line colour: the triangles leave no colour of their own.
    const DrawingSurface& screen = *scene.shown.Screen();
    const uint32_t background = Background(scene.shown);
    // Starts as the background and takes the first pixel that differs; the loop conditions then
    // stop both loops.
    uint32_t line = background;
    for (int y = 0; y < HEIGHT && line == background; ++y)
        for (int x = 0; x < WIDTH && line == background; ++x)
            line = screen.Get(x, y);
    EXPECT_NE(line, background) << "no edges";
    // Two colours must account for all 200 * 150 = 30000 pixels, so a third one, such as a shaded
    // face, fails.
    EXPECT_EQ(CountColour(screen, background) + CountColour(screen, line), WIDTH * HEIGHT);
    CurrentContext context(scene.shown.Canvas());
    ASSERT_TRUE(context.Current());
    // Both start at a value that fails its check, so a read that does nothing cannot pass.
    GLfloat centre = 0.0f, corner = 1.0f;
    // The cube covers the middle of the window and not its corner. With the buffer cleared to 0, a
    // covered pixel must hold more than 0.
    glReadPixels(WIDTH / 2, HEIGHT / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &centre);
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &corner);
    EXPECT_GT(centre, 0.0f) << "the cube's depth";
    EXPECT_EQ(corner, 0.0f) << "cleared to 0";
}

// ---- Materials, textures and colour modes ----

TEST(GlDrawing, EveryMaterialKindInEveryModeRaisesNoError)
{
    SettingsScope settings;
    // Where the material comes from: one for both triangles, one per triangle, or one per vertex
    // with -1 on the triangles.
    enum Kind { OBJECT, PER_TRIANGLE, PER_VERTEX };
    for (int kind : {OBJECT, PER_TRIANGLE, PER_VERTEX})
        for (bool textured : {false, true}) {
            GlScene scene;
            PolygonData& model = scene.Model();
            const int a = textured ? TexturedMaterial(model, RgbColor{0, 0, 255}) : model.AppendMaterial(Material(1, 0, 0));
            const int b = model.AppendMaterial(Material(0, 1, 0));
            model.BeginObject();
            const int t[3] = {model.AddTexCoord(0, 0), model.AddTexCoord(1, 0), model.AddTexCoord(0, 1)};
            const int perVertex[4] = {a, b, a, b};
            int v[4];
            // i & 1 is x and i >> 1 is y: (0,0), (1,0), (0,1), (1,1).
            for (int i = 0; i < 4; ++i)
                v[i] = model.AddVertex(i & 1, i >> 1, 0, kind == PER_VERTEX ? perVertex[i] : -1);
            model.AddTriangle(v[0], v[1], v[2], -1, -1, -1, kind == PER_VERTEX ? -1 : a, t[0], t[1], t[2]);
            // Material a again keeps the triangles on one material, b makes them differ, and -1
            // leaves the choice to the vertices.
            model.AddTriangle(v[1], v[3], v[2], -1, -1, -1, kind == OBJECT ? a : kind == PER_TRIANGLE ? b : -1, t[0],
                              t[1], t[2]);
            const int line[2] = {v[0], v[3]};
            model.AddPolyline(line, b, 1.0, 0);
            model.EndObject();
            scene.Show();
            // Walks the modes by number, so it relies on points being the lowest and shaded edges
            // the highest.
            for (int mode = DRAW_MODE_POINTS; mode <= DRAW_MODE_SHADED_EDGES; ++mode)
                for (uint8_t textures : {0, 1}) {
                    globalSettings.drawMode = mode;
                    globalSettings.useTextures = textures;
                    // Textures are switched within one mode, and the lists are kept until the mode
                    // changes, so they have to be dropped by hand.
                    scene.View().ResetCaches();
                    scene.View().MarkDirty();
                    EXPECT_EQ(PaintError(scene.shown), GLenum{GL_NO_ERROR})
                        << "kind " << kind << (textured ? " textured" : "") << " mode " << mode << " textures "
                        << int{textures};
                }
        }
}

TEST_F(ModelConversion, GlTexturedObjFileRaisesNoError)
{
    SettingsScope settings;
    for (int mode = DRAW_MODE_POINTS; mode <= DRAW_MODE_SHADED_EDGES; ++mode) {
        globalSettings.drawMode = mode;
        ShownModel shown(WIDTH, HEIGHT);
        ASSERT_TRUE(shown.Open(box_->Path("tex.obj").string(), FILE_TYPE_OBJ));
        shown.Show();
        EXPECT_EQ(PaintError(shown), GLenum{GL_NO_ERROR}) << "mode " << mode;
    }
}

TEST(GlDrawing, TexturesOnShowTheImageOffTheMaterialColour)
{
    SettingsScope settings;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    struct Case {
        uint8_t textures;
        bool blue;  // the texture's blue, else the material's red
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        globalSettings.useTextures = c.textures;
        GlScene scene;
        AddTexturedSquare(scene.Model(), TexturedMaterial(scene.Model(), RgbColor{0, 0, 255}));
        scene.Show();
        EXPECT_EQ(PaintError(scene.shown), GLenum{GL_NO_ERROR});
        const uint32_t centre = scene.shown.Screen()->Get(WIDTH / 2, HEIGHT / 2);
        const int red = centre >> 16, blue = centre & 0xFF;
        // Both checks run in both cases, so the centre must be clearly the one colour and clearly
        // not the other; a mixture fails.
        EXPECT_EQ(blue > 200 && red < 50, c.blue) << std::hex << centre << " textures " << int{c.textures};
        EXPECT_EQ(red > 200 && blue < 50, !c.blue) << std::hex << centre << " textures " << int{c.textures};
    }
}

TEST(GlDrawing, LongThinTexturesUploadWithoutError)
{
    SettingsScope settings;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    // One texture has its long side at 4096, the other one beyond it, where 4097 is also no power
    // of two; the short side of 1 cannot be halved further.
    for (auto [w, h] : {std::pair{1, 4096}, std::pair{4097, 1}}) {
        GlScene scene;
        const int material = TexturedMaterial(scene.Model(), RgbColor{0, 255, 0}, w, h);
        AddTexturedSquare(scene.Model(), material);
        scene.Show();
        EXPECT_EQ(PaintError(scene.shown), GLenum{GL_NO_ERROR}) << w << " x " << h;
        EXPECT_NE(scene.Model().materials.Get(material).glTexture, 0) << w << " x " << h;
        const uint32_t centre = scene.shown.Screen()->Get(WIDTH / 2, HEIGHT / 2);
        // The material has no green of its own, so this tells the texture from a fall back to the
        // material.
        EXPECT_GT(int((centre >> 8) & 0xFF), 200) << std::hex << centre << ": not the green texture, " << std::dec << w << " x " << h;
    }
}

TEST(GlDrawing, ColourModesGreyAndMonochrome)
{
    SettingsScope settings;
    struct Case {
        ColorMode colorMode;
        DrawMode drawMode;
    };
    for (const Case& c : {Case{COLOR_MODE_GREY, DRAW_MODE_SHADED}, Case{COLOR_MODE_GREY, DRAW_MODE_WIREFRAME},
                          Case{COLOR_MODE_MONOCHROME, DRAW_MODE_WIREFRAME}, Case{COLOR_MODE_MONOCHROME, DRAW_MODE_POINTS}}) {
        globalSettings.colorMode = c.colorMode;
        globalSettings.drawMode = c.drawMode;
        GlScene scene;
        AddCube(scene.Model(), Vec3d(0, 0, 0), scene.Model().AppendMaterial(Material(0.9, 0.2, 0.1)));
        scene.Show(TurnedView(), &TURNED_BOX);
        EXPECT_EQ(PaintError(scene.shown), GLenum{GL_NO_ERROR});
        const DrawingSurface& screen = *scene.shown.Screen();
        const uint32_t background = Background(scene.shown);
        int drawn = 0, wrong = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                const uint32_t p = screen.Get(x, y);
                if (p == background)
                    continue;
                ++drawn;
                // Grey means three equal channels, as in 808080; monochrome is stricter and wants
                // pure white.
                const bool grey = (p >> 16) == ((p >> 8) & 0xFF) && (p >> 16) == (p & 0xFF);
                wrong += c.colorMode == COLOR_MODE_MONOCHROME ? p != 0xFFFFFF : !grey;
            }
        // A blank picture has no wrong pixels, so it is ruled out here.
        EXPECT_GT(drawn, 0) << "colour mode " << c.colorMode << " draw mode " << c.drawMode;
        EXPECT_EQ(wrong, 0) << "colour mode " << c.colorMode << " draw mode " << c.drawMode;
    }
}

// ---- Selection ----

TEST(GlDrawing, SelectedObjectHasATwoPixelOutlineInEveryMode)
{
    SettingsScope settings;
    for (int mode = DRAW_MODE_POINTS; mode <= DRAW_MODE_SHADED_EDGES; ++mode) {
        globalSettings.drawMode = mode;
        GlScene scene;
        AddCube(scene.Model(), Vec3d(0, 0, 0), scene.Model().AppendMaterial(Material(0.2, 0.3, 0.9)));
        scene.Object(0).SetSelected(true);
        scene.Show();
        EXPECT_EQ(PaintError(scene.shown), GLenum{GL_NO_ERROR});
        // Straight on the cube is a square; across its middle row its outline
        // is a run of two white pixels at each side (the face diagonals cross
        // it in between).
        const DrawingSurface& screen = *scene.shown.Screen();
        std::vector<std::pair<int, int>> runs;  // first pixel, length
        for (int x = 0; x < WIDTH; ++x)
            if (screen.Get(x, HEIGHT / 2) == 0xFFFFFF) {
                // A gap starts a new run: white at 60, 61, 138 and 139 gives {60, 2} and {138, 2}.
                if (runs.empty() || runs.back().first + runs.back().second != x)
                    runs.emplace_back(x, 0);
                ++runs.back().second;
            }
        ASSERT_GE(runs.size(), 2u) << "mode " << mode;
        EXPECT_EQ(runs.front().second, 2) << "mode " << mode;
        EXPECT_EQ(runs.back().second, 2) << "mode " << mode;
        // In a centred outline the first and last white pixels add up to WIDTH - 1. The last pixel
        // is the start of the last run plus 1, so runs starting at 60 and 138 give 60 + 138 + 1 =
        // 199.
        EXPECT_NEAR(runs.front().first + runs.back().first + 1, WIDTH - 1, 2) << "mode " << mode;
    }
}

// ---- Display lists and textures ----

TEST(GlDrawing, ListsAreReplayedUntilTheModeChangesAndReleased)
{
    SettingsScope settings;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    GlScene scene;
    AddCube(scene.Model(), Vec3d(-1.5, 0, 0), scene.Model().AppendMaterial(Material(0.9, 0.9, 0.1)));
    const int textured = TexturedMaterial(scene.Model(), RgbColor{0, 0, 255});
    AddTexturedSquare(scene.Model(), textured);
    scene.Object(0).SetSelected(true);
    scene.Show();
    // The number of objects. List names go in blocks of n: 1 to n for the objects' own drawing,
    // and from 2n + 1 for the outlines, so 5 is the outline of object 0.
    const int n = 2;
    // Kept by value, because releasing sets glTexture to 0 and the name is asked for again at the
    // end.
    const GLuint texture = static_cast<GLuint>(scene.Model().materials.Get(textured).glTexture);
    {
        CurrentContext context(scene.shown.Canvas());
        ASSERT_TRUE(context.Current());
        EXPECT_TRUE(glIsList(1) && glIsList(2));
        EXPECT_TRUE(glIsList(2 * n + 1));   // the selected object's outline
        EXPECT_FALSE(glIsList(2 * n + 2));  // the other is not selected
        EXPECT_TRUE(glIsTexture(texture));
        // Emptied by hand, the shaded lists show that a paint replays them.
        for (GLuint list : {1u, 2u}) {
            // Compiling nothing under the old name replaces the list and keeps the name in use, so
            // the view has no sign that it changed.
            glNewList(list, GL_COMPILE);
            glEndList();
        }
    }
    const uint32_t background = Background(scene.shown);
    // White is left out, since the selection outline has its own list and goes on being drawn.
    const auto outsideOutline = [&] {
        int n = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                const uint32_t p = scene.shown.Screen()->Get(x, y);
                n += p != background && p != 0xFFFFFF;
            }
        return n;
    };
    // Nothing has been painted since the lists were emptied, so the screen still has the old
    // picture. The next paint replays them and leaves only background and outline.
    EXPECT_GT(outsideOutline(), 0);
    scene.shown.Paint();
    EXPECT_EQ(outsideOutline(), 0) << "the lists were compiled again";

    globalSettings.drawMode = DRAW_MODE_WIREFRAME;
    scene.shown.Paint();
    EXPECT_GT(outsideOutline(), 0) << "a new mode kept the old lists";

    scene.View().ReleaseGlObjects();
    EXPECT_EQ(scene.Model().materials.Get(textured).glTexture, 0);
    CurrentContext context(scene.shown.Canvas());
    ASSERT_TRUE(context.Current());
    // 3n = 6 covers all the blocks, whether or not a list was made in each place.
    for (GLuint list = 1; list <= 3 * n; ++list)
        EXPECT_FALSE(glIsList(list)) << list;
    EXPECT_FALSE(glIsTexture(texture));
}

// ---- Bad input ----

TEST_F(ModelConversion, GlNotFiniteCornersInEveryMode)
{
    SettingsScope settings;
    for (const char* file : {"nan.stl", "nanb.stl"})
        for (uint8_t depthBuffer : {0, 1})
            for (int mode = DRAW_MODE_POINTS; mode <= DRAW_MODE_SHADED_EDGES; ++mode) {
                globalSettings.drawMode = mode;
                globalSettings.depthBufferHiddenLine = depthBuffer;
                ShownModel shown(WIDTH, HEIGHT);
                // The result of Open is not judged: the point is that painting raises no error,
                // whatever the corners are.
                shown.Open(box_->Path(file).string(), FILE_TYPE_STL_TEXT);
                shown.Show();
                EXPECT_EQ(PaintError(shown), GLenum{GL_NO_ERROR}) << file << " mode " << mode;
            }
}

TEST(GlDrawing, IndicesOutsideTheArraysReadTheFirstElement)
{
    SettingsScope settings;
    // The same cube with those corners naming element 0 outright.
    GlScene scene;
    GlScene named;
    for (GlScene* each : {&scene, &named}) {
        AddCube(each->Model(), Vec3d(0, 0, 0), each->Model().AppendMaterial(Material(0.5, 0.5, 0.5)));
        // Shown while the indices are still good, so both scenes have the same box and view; the
        // bad ones go in afterwards.
        each->Show();
    }
    ModelObject& cube = scene.Object(0);
    // Past the end, below zero, and a normal past the end: the twin below puts 0 in the same three
    // places.
    cube.triangles[0].v1 = cube.vertexCount + 5;
    cube.triangles[1].v2 = -7;
    cube.triangles[2].n0 = cube.normalCount + 3;
    ModelObject& zero = named.Object(0);
    zero.triangles[0].v1 = 0;
    zero.triangles[1].v2 = 0;
    zero.triangles[2].n0 = 0;
    const auto screen = [](GlScene& each) {
        const DrawingSurface& s = *each.shown.Screen();
        return std::vector<uint8_t>(s.Bytes(), s.Bytes() + s.ByteCount());
    };
    for (int mode = DRAW_MODE_POINTS; mode <= DRAW_MODE_SHADED_EDGES; ++mode) {
        globalSettings.drawMode = mode;
        for (GlScene* each : {&scene, &named}) {
            // The triangles were changed behind the view's back, so lists made earlier must go.
            each->View().ResetCaches();
            each->View().MarkDirty();
            EXPECT_EQ(PaintError(each->shown), GLenum{GL_NO_ERROR}) << "mode " << mode;
        }
        // The edge modes judge edges by the indices themselves (another index
        // is another edge), so only the other modes draw the same picture.
        if (mode == DRAW_MODE_POINTS || mode == DRAW_MODE_WIREFRAME || mode == DRAW_MODE_SHADED) {
            EXPECT_EQ(screen(scene), screen(named)) << "mode " << mode;
        }
    }
}

TEST_F(ModelConversion, EdgeListsFollowThePassAndTheTurnOfTheView)
{
    ValueRestorer<DrawMode> mode(globalSettings.drawMode);
    ValueRestorer<uint8_t> depthHidden(globalSettings.depthBufferHiddenLine);
    const std::string cube = box_->Path("cube.stl").string();
    // The picture a fresh view paints in the mode, setting and view.
    auto fresh = [&](DrawMode drawMode, uint8_t depth, ViewKeyword view) {
        // Sets the globals and leaves them set, so the reference pictures are taken before the
        // view under test gets its own settings.
        globalSettings.drawMode = drawMode;
        globalSettings.depthBufferHiddenLine = depth;
        ShownModel shown(200, 150);
        EXPECT_TRUE(shown.Open(cube, FILE_TYPE_STL_TEXT));
        if (view != VIEW_NONE)
            shown.document->SetViewOrientation(ViewMatrixFor(view));
        shown.Show();
        return std::vector<uint8_t>(shown.Screen()->Bytes(), shown.Screen()->Bytes() + shown.Screen()->ByteCount());
    };
    const std::vector<uint8_t> hiddenOwn = fresh(DRAW_MODE_HIDDEN_LINE, 0, VIEW_NONE);
    const std::vector<uint8_t> edgesIso = fresh(DRAW_MODE_EDGES, 1, ParseViewWord("iso"));

    globalSettings.drawMode = DRAW_MODE_EDGES;
    globalSettings.depthBufferHiddenLine = 1;
    ShownModel shown(200, 150);
    ASSERT_TRUE(shown.Open(cube, FILE_TYPE_STL_TEXT));
    shown.Show();
    auto screen = [&] {
        return std::vector<uint8_t>(shown.Screen()->Bytes(), shown.Screen()->Bytes() + shown.Screen()->ByteCount());
    };
    // The own hidden-line pass does not replay the edge pass's lists.
    globalSettings.drawMode = DRAW_MODE_HIDDEN_LINE;
    globalSettings.depthBufferHiddenLine = 0;
    // Both the mode and the setting changed since the last paint, and the result must equal that
    // of a view that never had the edge lists.
    shown.Paint();
    EXPECT_EQ(screen(), hiddenOwn);
    // A turn whose flag a software rendering took still makes new lists.
    globalSettings.drawMode = DRAW_MODE_EDGES;
    globalSettings.depthBufferHiddenLine = 1;
    shown.Paint();
    shown.document->SetViewOrientation(ViewMatrixFor(ParseViewWord("iso")));
    RasterImage image;
    image.width = 50;
    image.height = 40;
    // Allocated after width and height are set, as the pixel count depends on them.
    image.pixels = std::make_unique<RgbColor[]>(image.PixelCount());
    // The bounds are inclusive: 0 to 49 and 0 to 39 are the 50 x 40 pixels. The rendering has to
    // stand between the turn and the paint: it takes the flag of the turn, and Paint must still
    // notice that the view moved.
    shown.View()->RenderSoftware(Box2i{0, 49, 0, 39}, &image, true);
    shown.Paint();
    EXPECT_EQ(screen(), edgesIso);
}

TEST_F(ModelConversion, AClosedModelDocumentGivesBackItsListsAndTextures)
{
    SettingsScope settings;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    ShownModel shown(WIDTH, HEIGHT);
    ASSERT_TRUE(shown.Open(box_->Path("tex.obj").string(), FILE_TYPE_OBJ));
    shown.Show();
    // Any nonzero name will do; the largest is taken, and copied because model dies with the
    // document.
    GLuint texture = 0;
    const PolygonData& model = shown.View()->Model();
    for (int i = 0; i < model.materialCount; ++i)
        texture = std::max(texture, static_cast<GLuint>(model.materials.Get(i).glTexture));
    ASSERT_NE(texture, 0u);
    // Taking the document out of the host passes ownership to closed, so reset() below destroys
    // it. host.document is cleared in between, or the host would keep a pointer to a destroyed
    // object.
    std::unique_ptr<ZafWindowObject> closed = shown.host.Subtract(shown.document);
    shown.host.document = nullptr;
    closed.reset();

    // Any other context sees the shared names.
    ZafWindowObject window(0, 0, 4, 4);
    HDC dc = GetDC(&window);
    PIXELFORMATDESCRIPTOR format;
    format.iPixelType = PFD_TYPE_RGBA;
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format));
    HGLRC other = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, other));
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsList(1));
    // The context is made not current before it is deleted, and the device context it was made
    // from goes last.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(other);
    ReleaseDC(&window, dc);
}
