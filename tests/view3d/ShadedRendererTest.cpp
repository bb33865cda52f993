// The shaded software rendering, judged on the pixels it leaves in an image.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "import3d/StlTextReader.h"
#include "model/WorkCounter.h"
#include "platform/DeviceContext.h"
#include "platform/DrawingSurface.h"
#include "shell/BufferedCanvas.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"
#include "shell/RasterImage.h"
#include "view3d/ModelDocument.h"
#include "view3d/ModelView.h"
#include "view3d/RenderTestSupport.h"

namespace {

constexpr RgbColor BACKGROUND{1, 2, 3};

using SettingsKept = rendertest::SettingsScope;

struct Corner {
    double x, y, z;
    Vec3d normal{0.0, 0.0, 1.0};
    float u = 0.0f, v = 0.0f;
};

// A model built corner by corner and the view that shows it: view box
// -1..1 in x and y, identity view transform.
class Scene {
public:
    Scene()
    {
        model().BeginLoad();
        model().homeBox = Box3d{-1e6, 1e6, -1e6, 1e6, -1e6, 1e6};
        view.modelReader = &reader;
        view.viewBox = Box3d{-1.0, 1.0, -1.0, 1.0, -1.0, 1.0};
        view.showProgress = true;
    }

    PolygonData& model() { return reader.model; }

    // Material 0 is the model's first; returns the index.
    int AddMaterial(const Vec3d& ambient, const Vec3d& diffuse, const Vec3d& specular = {}, double shininess = 0.0)
    {
        Material m;
        m.ambient = ambient;
        m.diffuse = diffuse;
        m.specular = specular;
        m.shininess = shininess;
        return model().AppendMaterial(m);
    }

    // One object of triangles (three corners each), all of the material;
    // texture coordinates only when textured.
    ModelObject& AddObject(const std::vector<Corner>& corners, int material, bool textured = false)
    {
        ModelObject* object = model().BeginObject();
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            int v[3], n[3], t[3];
            for (int c = 0; c < 3; ++c) {
                const Corner& k = corners[i + c];
                v[c] = model().AddVertex(k.x, k.y, k.z);
                n[c] = model().AddNormal(k.normal.x, k.normal.y, k.normal.z);
                t[c] = textured ? model().AddTexCoord(k.u, k.v) : -1;
            }
            model().AddTriangle(v[0], v[1], v[2], n[0], n[1], n[2], -1, t[0], t[1], t[2]);
        }
        return Close(object, material);
    }

    ModelObject& Close(ModelObject* object, int material)
    {
        model().EndObject();
        object->material = material;
        return *object;
    }

    // Renders by the draw mode into a fresh image painted with the background.
    RasterImage& Render(const Box2i& rect, int imageWidth, int imageHeight)
    {
        image = std::make_unique<RasterImage>();
        rendertest::FillImage(*image, imageWidth, imageHeight, BACKGROUND);
        view.ResetCaches();
        EXPECT_TRUE(view.RenderSoftware(rect, image.get(), true));
        return *image;
    }

    RasterImage& Render(int size = 101) { return Render(Box2i{0, size - 1, 0, size - 1}, size, size); }

    RgbColor At(int x, int y) const { return image->GetPixel(static_cast<size_t>(y) * image->width + x); }

    // Every pixel that is not the background.
    std::vector<RgbColor> Drawn() const
    {
        std::vector<RgbColor> out;
        for (size_t i = 0; i < image->PixelCount(); ++i)
            if (!(image->pixels[i] == BACKGROUND))
                out.push_back(image->pixels[i]);
        return out;
    }

    StlTextReader reader;
    ModelView view{false};
    std::unique_ptr<RasterImage> image;
};

// The triangle in the middle of the view, all normals one way.
std::vector<Corner> Facing(const Vec3d& normal = {0.0, 0.0, 1.0}, double z = 0.0)
{
    return {{-0.5, -0.5, z, normal}, {0.5, -0.5, z, normal}, {0.0, 0.5, z, normal}};
}

const Vec3d AMBIENT{0.2, 0.2, 0.2};
const Vec3d RED{0.8, 0.0, 0.0};

void ExpectAll(const std::vector<RgbColor>& pixels, const RgbColor& colour)
{
    ASSERT_GT(pixels.size(), 1000u);
    for (const RgbColor& p : pixels) {
        ASSERT_EQ(p.red, colour.red);
        ASSERT_EQ(p.green, colour.green);
        ASSERT_EQ(p.blue, colour.blue);
    }
}

TEST(ShadedRenderer, LightingOfAFacingTriangleByNormalShininessAndColourMode)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    const double tilt = std::sqrt(1.0 - 0.99 * 0.99);
    struct Row {
        const char* what;
        Vec3d normal;
        Vec3d specular;
        double shininess;
        ColorMode mode;
        RgbColor expected;
    } rows[] = {
        {"facing", {0, 0, 1}, {}, 0.0, COLOR_MODE_COLOR, {239, 35, 35}},
        {"normal z 0.5", {0, std::sqrt(0.75), 0.5}, {}, 0.0, COLOR_MODE_COLOR, {137, 35, 35}},
        {"grey", {0, 0, 1}, {}, 0.0, COLOR_MODE_GREY, {96, 96, 96}},
        {"monochrome renders grey", {0, 0, 1}, {}, 0.0, COLOR_MODE_MONOCHROME, {96, 96, 96}},
        // Shininess 0 is no highlight at all, not n^0 = 1.
        {"shininess 0", {0, 0, 1}, {0, 0, 1}, 0.0, COLOR_MODE_COLOR, {239, 35, 35}},
        // 0.99^128 = 0.27626 of the specular blue.
        {"shininess 1", {0, tilt, 0.99}, {0, 0, 1}, 1.0, COLOR_MODE_COLOR, {237, 35, 106}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        globalSettings.colorMode = row.mode;
        Scene scene;
        scene.AddObject(Facing(row.normal), scene.AddMaterial(AMBIENT, RED, row.specular, row.shininess));
        scene.model().EndLoad();
        scene.Render();
        ExpectAll(scene.Drawn(), row.expected);
    }
}

// The same bytes through a memory device context as into an image.
TEST(ShadedRenderer, DeviceContextGetsTheImageBytes)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    Scene scene;
    scene.AddObject(Facing({0, 0.6, 0.8}), scene.AddMaterial(AMBIENT, RED));
    scene.AddObject({{-0.9, -0.2, 0.1}, {0.2, -0.9, 0.1}, {0.3, 0.8, -0.3, {0.6, 0, 0.8}}},
                    scene.AddMaterial(AMBIENT, {0, 0.5, 0.9}));
    scene.model().EndLoad();
    const int size = 101;
    // The image starts black, as a new bitmap does.
    RasterImage image;
    rendertest::FillImage(image, size, size, RgbColor{0, 0, 0});
    const Box2i rect{0, size - 1, 0, size - 1};
    ASSERT_TRUE(scene.view.RenderSoftware(rect, &image, true));

    ModelView deviceView(true);
    deviceView.modelReader = &scene.reader;
    deviceView.viewBox = scene.view.viewBox;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, size, size);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_NE(deviceView.canvas, nullptr);
    deviceView.canvas->deviceContext = dc;
    ASSERT_TRUE(deviceView.RenderSoftware(rect, nullptr, true));
    deviceView.canvas->deviceContext = nullptr;

    const DrawingSurface& surface = *dc->Surface();
    int differing = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = surface.Row(y) + 3 * x;
            const RgbColor q = image.GetPixel(static_cast<size_t>(y) * size + x);
            if (p[0] != q.red || p[1] != q.green || p[2] != q.blue)
                ++differing;
        }
    EXPECT_EQ(differing, 0);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// A raster output's way: the canvas's background over the image, then the model.
std::vector<RgbColor> ColoursOnBackground(Scene& scene, int colorIndex, const RgbColor& background)
{
    ModelView view(true);
    view.modelReader = &scene.reader;
    view.viewBox = scene.view.viewBox;
    EXPECT_NE(view.canvas, nullptr);
    if (!view.canvas)
        return {};
    view.canvas->colorIndex = colorIndex;
    RasterImage image;
    rendertest::FillImage(image, 101, 101, RgbColor{1, 2, 3});
    view.RenderOnBackground(image, true);
    std::vector<RgbColor> drawn;
    size_t backgroundPixels = 0;
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        if (image.pixels[i] == background)
            ++backgroundPixels;
        else
            drawn.push_back(image.pixels[i]);
    }
    EXPECT_GT(backgroundPixels, 4000u);
    return drawn;
}

// On a white background no shade is white: the lightest is a light grey,
// and only shades whose every channel is above it come down. On the grey
// background of images nothing changes.
TEST(ShadedRenderer, ShadesStayBelowAWhiteBackground)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    const RgbColor white{255, 255, 255};
    const RgbColor grey = PaletteColor(ZAF_CLR_DARKGRAY);
    struct Row {
        const char* what;
        Vec3d diffuse;
        ColorMode mode;
        RgbColor onGrey, onWhite;
    } rows[] = {
        {"white", {1, 1, 1}, COLOR_MODE_COLOR, {255, 255, 255}, {230, 230, 230}},
        {"white in grey mode", {1, 1, 1}, COLOR_MODE_GREY, {254, 254, 254}, {230, 230, 230}},
        {"a tint with a channel below the grey", {1, 0.8, 0.75}, COLOR_MODE_COLOR, {255, 239, 226}, {255, 239, 226}},
        {"a tint above the grey comes down", {0.86, 0.83, 0.8}, COLOR_MODE_COLOR, {255, 247, 239}, {246, 238, 230}},
        {"red stays red", {0.8, 0, 0}, COLOR_MODE_COLOR, {239, 35, 35}, {239, 35, 35}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        globalSettings.colorMode = row.mode;
        Scene scene;
        scene.AddObject(Facing(), scene.AddMaterial(AMBIENT, row.diffuse));
        scene.model().EndLoad();
        ExpectAll(ColoursOnBackground(scene, ZAF_CLR_DARKGRAY, grey), row.onGrey);
        ExpectAll(ColoursOnBackground(scene, ZAF_CLR_WHITE, white), row.onWhite);
    }
}

// The object scale (2, 1, 1) turns the normals by the inverse transpose:
// under it the plane z = x faces at nz = 0.894, not 0.447.
TEST(ShadedRenderer, NormalsFollowTheInverseTransposeOfTheObjectScale)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    Scene scene;
    const Vec3d n{-0.7071068, 0.0, 0.7071068};
    ModelObject& object =
        scene.AddObject({{-0.4, -0.5, -0.4, n}, {0.4, -0.5, 0.4, n}, {0.0, 0.5, 0.0, n}}, scene.AddMaterial(AMBIENT, RED));
    object.transform.Scale(Vec3d{2.0, 1.0, 1.0});
    scene.model().EndLoad();
    scene.Render();
    ExpectAll(scene.Drawn(), RgbColor{218, 35, 35});
}

TEST(ShadedRenderer, EqualDepthsKeepTheFirstTriangle)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    Scene scene;
    scene.AddObject(Facing(), scene.AddMaterial(AMBIENT, RED));
    scene.AddObject({{-0.2, -0.6, 0.0}, {0.7, -0.6, 0.0}, {0.3, 0.3, 0.0}}, scene.AddMaterial(AMBIENT, {0, 0.8, 0}));
    scene.model().EndLoad();
    scene.Render();
    // (0.1, -0.2) lies in both: screen (55, 60).
    const RgbColor shared = scene.At(55, 60);
    EXPECT_EQ(shared.red, 239);
    EXPECT_EQ(shared.green, 35);
    // (0.6, -0.5) only in the second.
    EXPECT_EQ(scene.At(80, 75).green, 239);
}

TEST(ShadedRenderer, HiddenObjectsNeitherDrawNorHide)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    Scene scene;
    // Nearer and first in the list, but hidden.
    scene.AddObject(Facing({0.0, 0.0, 1.0}, 0.5), scene.AddMaterial(AMBIENT, {0, 0.8, 0})).flags |= OBJECT_HIDDEN;
    scene.AddObject(Facing(), scene.AddMaterial(AMBIENT, RED));
    scene.model().EndLoad();
    scene.Render();
    ExpectAll(scene.Drawn(), RgbColor{239, 35, 35});
}

// A strip of four texels, 1 x 4: red, green, blue, grey.
std::shared_ptr<RasterImage> Strip()
{
    auto texture = std::make_shared<RasterImage>();
    texture->width = 4;
    texture->height = 1;
    texture->pixels = std::make_unique<RgbColor[]>(4);
    texture->pixels[0] = RgbColor{200, 0, 0};
    texture->pixels[1] = RgbColor{0, 200, 0};
    texture->pixels[2] = RgbColor{0, 0, 200};
    texture->pixels[3] = RgbColor{100, 120, 140};
    return texture;
}

// Every pixel of the facing triangle when all its corners sample (u, 0.5):
// with no ambient and full diffuse light the pixel is the sample itself.
std::vector<RgbColor> SampledAt(float u, bool repeat, bool withCoordinates = true,
                                std::shared_ptr<RasterImage> texture = Strip())
{
    Scene scene;
    Material m;
    m.diffuse = Vec3d{0.3, 0.3, 0.3};  // replaced by the texture
    m.texture = std::move(texture);
    m.repeatS = repeat ? 1 : 0;
    const int index = scene.model().AppendMaterial(m);
    std::vector<Corner> corners = Facing();
    for (Corner& c : corners) {
        c.u = u;
        c.v = 0.5f;
    }
    scene.AddObject(corners, index, withCoordinates);
    scene.model().EndLoad();
    scene.Render();
    return scene.Drawn();
}

TEST(ShadedRenderer, TextureRepeatsOrClampsAlongU)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    // 0.25: half the first texel, half the second.
    ExpectAll(SampledAt(1.25f, true), SampledAt(0.25f, true).front());
    const RgbColor mixed = SampledAt(0.25f, true).front();
    EXPECT_NEAR(mixed.red, 100, 1);
    EXPECT_NEAR(mixed.green, 100, 1);
    // Clamped at u = 1: half the last texel, half black.
    const RgbColor edge = SampledAt(1.0f, false).front();
    EXPECT_NEAR(edge.red, 50, 1);
    EXPECT_NEAR(edge.green, 60, 1);
    EXPECT_NEAR(edge.blue, 70, 1);
    // Repeated at u = 1: half the last, half the first.
    EXPECT_NEAR(SampledAt(1.0f, true).front().red, 150, 1);
}

TEST(ShadedRenderer, TextureCoordinatesFarOutOrNotANumber)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    const float huge = std::numeric_limits<float>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Float coordinates reach 3.4e38; times the width they are integral
    // multiples of 4, so repeat lands on the first texel.
    ExpectAll(SampledAt(-huge, true), RgbColor{200, 0, 0});
    ExpectAll(SampledAt(huge, true), RgbColor{200, 0, 0});
    ExpectAll(SampledAt(huge, false), RgbColor{100, 120, 140});
    // A coordinate that is not finite is not kept: the face shades untextured.
    ExpectAll(SampledAt(nan, true), RgbColor{76, 76, 76});
}

TEST(ShadedRenderer, TexturedMaterialWithoutCoordinatesOrPixelsShadesUntextured)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    // Untextured: ambient 0 and diffuse 0.3 under light 1.
    const RgbColor plain{76, 76, 76};
    ExpectAll(SampledAt(0.25f, true, false), plain);
    auto empty = std::make_shared<RasterImage>();
    ExpectAll(SampledAt(0.25f, true, true, empty), plain);
    globalSettings.useTextures = 0;
    ExpectAll(SampledAt(0.25f, true), plain);
}

// The first row (y = -1) passes through the triangle's top corner at a
// pixel column: a span of no width, drawn with the corner's values.
TEST(ShadedRenderer, SpanOfNoWidthTakesItsLeftEnd)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    Scene scene;
    scene.AddObject({{-0.5, -1.5, 0.0}, {0.5, -1.5, 0.0}, {0.0, -1.0, 0.0}}, scene.AddMaterial(AMBIENT, RED));
    scene.model().EndLoad();
    scene.Render();
    const RgbColor apex = scene.At(50, 100);
    EXPECT_EQ(apex.red, 239);
    EXPECT_EQ(apex.green, 35);
    EXPECT_EQ(scene.Drawn().size(), 1u);
}

class ProgressDocument : public ModelDocument {
public:
    ProgressDocument() : ModelDocument(nullptr) {}
    using ModelDocument::ShowWriteStatus;
    void ShowWriteStatus(int percent, int kind) override
    {
        if (kind == 0)
            percents.push_back(percent);
    }
    std::vector<int> percents;
};

TEST(ShadedRenderer, ProgressOnlyAfterRowsWithPixels)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    ProgressDocument document;
    {
        Scene scene;
        scene.view.document = &document;
        scene.AddObject(Facing(), scene.AddMaterial(AMBIENT, RED));
        scene.model().EndLoad();
        // The view looks beside the triangle: nothing on any row.
        scene.view.viewBox = Box3d{3.0, 5.0, 3.0, 5.0, -1.0, 1.0};
        scene.Render();
        EXPECT_TRUE(scene.Drawn().empty());
        EXPECT_TRUE(document.percents.empty());

        scene.view.viewBox = Box3d{-1.0, 1.0, -1.0, 1.0, -1.0, 1.0};
        scene.Render();
        // Rows 25 to 75 hold the triangle (y from -0.5 to 0.5).
        ASSERT_FALSE(document.percents.empty());
        EXPECT_GE(document.percents.size(), 49u);
        EXPECT_LE(document.percents.size(), 51u);
        EXPECT_NEAR(document.percents.front(), 25, 1);
        EXPECT_NEAR(document.percents.back(), 75, 1);
        scene.view.document = nullptr;
    }
}

// A face at z = 0 and behind it, at z = -0.5, a closed polyline whose first
// side runs along y = 0 behind the face.
void AddFaceAndLine(Scene& scene, int faceMaterial, int lineMaterial)
{
    // Two triangles sharing the diagonal's vertices.
    ModelObject* face = scene.model().BeginObject();
    const int n = scene.model().AddNormal(0, 0, 1);
    int v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = scene.model().AddVertex(i == 0 || i == 3 ? -0.3 : 0.3, i < 2 ? -0.3 : 0.3, 0.0);
    scene.model().AddTriangle(v[0], v[1], v[2], n, n, n);
    scene.model().AddTriangle(v[0], v[2], v[3], n, n, n);
    scene.Close(face, faceMaterial);
    ModelObject* object = scene.model().BeginObject();
    const int points[3] = {scene.model().AddVertex(-0.8, 0.0, -0.5), scene.model().AddVertex(0.8, 0.0, -0.5),
                           scene.model().AddVertex(0.0, 0.8, -0.5)};
    scene.model().AddPolyline(points, lineMaterial, 0.0, POLYLINE_CLOSED);
    scene.Close(object, -1);
}

TEST(ShadedRenderer, PolylineHiddenWhereTheFaceCoversIt)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    Scene scene;
    const int line = scene.AddMaterial({0, 0, 0.4}, {0, 0, 0.6});
    AddFaceAndLine(scene, scene.AddMaterial(AMBIENT, RED), line);
    scene.model().EndLoad();
    scene.Render();
    const Vec3d pen = scene.view.MaterialLineColor(line);
    const RgbColor lineColour{static_cast<uint8_t>(255 * pen.x), static_cast<uint8_t>(255 * pen.y),
                              static_cast<uint8_t>(255 * pen.z)};
    // Row 50 is y = 0; the face covers columns 35 to 65.
    for (int x : {40, 50, 60})
        EXPECT_EQ(scene.At(x, 50).red, 239) << x;
    for (int x : {15, 25, 75, 85})
        EXPECT_EQ(scene.At(x, 50), lineColour) << x;
    // The closing side, from (0, 0.8) back to (-0.8, 0), passes (-0.4, 0.4)
    // at column 30.
    int onClosingSide = 0;
    for (int y = 28; y <= 32; ++y)
        onClosingSide += scene.At(30, y) == lineColour ? 1 : 0;
    EXPECT_EQ(onClosingSide, 1);
}

// Mode 5: the hidden-line edges over the shaded fill. The square's border
// is drawn in its line colour, its diagonal (a smooth edge seen face-on)
// is not, and the fill stays inside.
TEST(ShadedRenderer, ShadedWithEdgesDrawsTheOutlineOverTheFill)
{
    SettingsKept kept;
    Scene scene;
    const int face = scene.AddMaterial(AMBIENT, RED);
    AddFaceAndLine(scene, face, scene.AddMaterial({0, 0, 0.4}, {0, 0, 0.6}));
    scene.model().EndLoad();
    const Vec3d pen = scene.view.MaterialLineColor(face);
    const RgbColor outline{static_cast<uint8_t>(255 * pen.x), static_cast<uint8_t>(255 * pen.y),
                           static_cast<uint8_t>(255 * pen.z)};
    const RgbColor fill{239, 35, 35};
    ASSERT_FALSE(outline == fill);

    globalSettings.drawMode = DRAW_MODE_SHADED;
    scene.Render();
    EXPECT_EQ(scene.At(35, 45), fill);
    globalSettings.drawMode = DRAW_MODE_SHADED + 1;
    scene.Render();
    // The left side x = -0.3 is column 35; the diagonal passes (40, 60).
    EXPECT_EQ(scene.At(35, 45), outline);
    EXPECT_EQ(scene.At(45, 45), fill);
    EXPECT_EQ(scene.At(40, 60), fill);
}

// Into a rectangle at (10, 10) the picture is the one at (0, 0), shifted:
// the fill and the lines alike.
TEST(ShadedRenderer, OutputRectangleOffsetShiftsThePicture)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    Scene scene;
    AddFaceAndLine(scene, scene.AddMaterial(AMBIENT, RED), scene.AddMaterial({0, 0, 0.4}, {0, 0, 0.6}));
    scene.model().EndLoad();
    const int w = 220, h = 170;
    scene.Render(Box2i{0, 199, 0, 149}, w, h);
    const std::unique_ptr<RasterImage> atCorner = std::move(scene.image);
    scene.Render(Box2i{10, 209, 10, 159}, w, h);
    int drawn = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const RgbColor a = atCorner->GetPixel(static_cast<size_t>(y) * w + x);
            ASSERT_EQ(scene.At(x + 10, y + 10), a) << x << ", " << y;
            drawn += a == BACKGROUND ? 0 : 1;
        }
    EXPECT_GT(drawn, 1000);
}

// Corners that are not numbers, or infinite, or vast, next to a plain
// triangle: the plain one is drawn and nothing outside the rectangle.
TEST(ShadedRenderer, CornersNotFiniteDrawNothingOutsideTheRectangle)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Scene scene;
    const int material = scene.AddMaterial(AMBIENT, RED);
    scene.AddObject(Facing(), material);
    scene.AddObject({{nan, -0.5, 0.0}, {0.5, -0.5, 0.0}, {0.0, 0.5, 0.0},
                     {-inf, -0.4, 0.1}, {inf, -0.3, 0.1}, {0.0, 0.5, 0.1},
                     {-0.5, nan, 0.2}, {0.5, -0.5, 0.2}, {0.0, 0.5, 0.2},
                     {-1e300, -0.5, 0.3}, {1e300, -0.2, 0.3}, {0.0, 1e300, 0.3},
                     {-0.5, -0.5, nan}, {0.5, -0.5, inf}, {0.0, 0.5, 0.0}},
                    material);
    scene.model().EndLoad();
    const Box2i rect{20, 120, 20, 120};
    scene.Render(rect, 141, 141);
    for (int y = 0; y < 141; ++y) {
        for (int x = 0; x < 141; ++x) {
            if (x < rect.xmin || x > rect.xmax || y < rect.ymin || y > rect.ymax) {
                ASSERT_EQ(scene.At(x, y), BACKGROUND) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(scene.Drawn().size(), 1000u);
}

// 10^4 triangles tiling the view at one depth: each row visits the
// triangles whose boxes meet it, not all of them.
TEST(ShadedRenderer, CoplanarTrianglesAtOneDepthBoundedWork)
{
    SettingsKept kept;
    globalSettings.drawMode = DRAW_MODE_SHADED;
    Scene scene;
    std::vector<Corner> corners;
    const int columns = 50, rows = 100;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const double x0 = -0.9 + 1.8 * i / columns, x1 = -0.9 + 1.8 * (i + 1) / columns;
            const double y0 = -0.9 + 1.8 * j / rows, y1 = -0.9 + 1.8 * (j + 1) / rows;
            corners.insert(corners.end(), {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
        }
    scene.AddObject(corners, scene.AddMaterial(AMBIENT, RED));
    scene.model().EndLoad();
    // The projection caches are made first: only the rendering is counted.
    scene.view.BuildProjectedObjects();
    scene.view.ProjectObjects();
    RasterImage image;
    rendertest::FillImage(image, 101, 101, RgbColor{0, 0, 0});
    const int64_t before = modelWorkSteps;
    ASSERT_TRUE(scene.view.RenderSoftware(Box2i{0, 100, 0, 100}, &image, true));
    const int64_t steps = modelWorkSteps - before;
    // Every triangle on every one of the 101 rows would be 10^6 steps.
    EXPECT_LT(steps, 40 * 10000) << steps;
    // The tiles leave no gap: the square they cover is red throughout.
    for (int y = 6; y <= 94; ++y)
        for (int x = 6; x <= 94; ++x)
            ASSERT_EQ(image.GetPixel(static_cast<size_t>(y) * 101 + x), (RgbColor{239, 35, 35})) << x << ", " << y;
}

}  // namespace
