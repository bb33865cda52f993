#include "view3d/ModelView.h"

#include "model/ModelReader.h"
#include "model/Normals.h"
#include "model/PolygonData.h"
#include "platform/Wgl.h"
#include "shell/BufferedCanvas.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"
#include "shell/RasterImage.h"
#include "view3d/GLCanvas.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// The vertex arrays go to OpenGL as three tight doubles per vertex.
static_assert(sizeof(Vec3d) == 3 * sizeof(double));

namespace {

// A transform as OpenGL's column-major float matrix: the axes' images, then
// the translation.
std::array<GLfloat, 16> GlMatrix(const Matrix3x4& m)
{
    auto f = [](double v) { return static_cast<GLfloat>(v); };
    return {f(m.X.x), f(m.X.y), f(m.X.z), 0.0f, f(m.Y.x), f(m.Y.y), f(m.Y.z), 0.0f,
            f(m.Z.x), f(m.Z.y), f(m.Z.z), 0.0f, f(m.t.x), f(m.t.y), f(m.t.z), 1.0f};
}

// Before any colour is set: the first material met always differs.
constexpr int NO_COLOUR_YET = -3;

// Calls the list, or compiles and executes it from draw.
template <typename Draw>
void CallOrCompile(int64_t name, Draw&& draw)
{
    const GLuint list = static_cast<GLuint>(name);
    if (glIsList(list)) {
        glCallList(list);
        return;
    }
    glNewList(list, GL_COMPILE_AND_EXECUTE);
    draw();
    glEndList();
}

bool HasTextureImage(const Material& material)
{
    const RasterImage* image = material.texture.get();
    return image && image->pixels && image->width > 0 && image->height > 0;
}

// A colour with alpha, as luminance in the grey colour modes.
void ColourValues(GLfloat (&out)[4], double r, double g, double b, double alpha)
{
    if (GreyColourMode())
        r = g = b = UnitLuminance(r, g, b);
    out[0] = static_cast<GLfloat>(r);
    out[1] = static_cast<GLfloat>(g);
    out[2] = static_cast<GLfloat>(b);
    out[3] = static_cast<GLfloat>(alpha);
}

// Only glMaterial calls, so it may run inside a batch; false for an index
// outside the table.
bool SetMaterialColoursGl(const PolygonData& model, int index)
{
    if (index < 0 || index >= std::min(model.materialCount, model.materials.Count()))
        return false;
    const Material& m = model.materials.Get(index);
    const double alpha = 1.0 - m.transparency;
    // A texture is modulated by white light, not by the material's colour.
    const bool white = globalSettings.useTextures && HasTextureImage(m);
    GLfloat value[4];
    ColourValues(value, m.ambient.x, m.ambient.y, m.ambient.z, alpha);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, value);
    if (white)
        ColourValues(value, 1.0, 1.0, 1.0, alpha);
    else
        ColourValues(value, m.diffuse.x, m.diffuse.y, m.diffuse.z, alpha);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, value);
    ColourValues(value, m.specular.x, m.specular.y, m.specular.z, alpha);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, value);
    ColourValues(value, m.emissive.x, m.emissive.y, m.emissive.z, alpha);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, value);
    // OpenGL takes exponents 0 to 128 only; a value from a file may be anything.
    const double exponent = m.shininess * 128.0;
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, exponent > 0.0 ? static_cast<GLfloat>(std::min(exponent, 128.0)) : 0.0f);
    return true;
}

// The line colour follows the material, set only when it changes.
class LineColourGl {
public:
    explicit LineColourGl(const ModelView& view) : view_(view) {}
    void Use(int material)
    {
        if (material != current_) {
            view_.SetLineColourGl(material);
            current_ = material;
        }
    }
    int Current() const { return current_; }

private:
    const ModelView& view_;
    int current_ = NO_COLOUR_YET;
};

// Per object that wanted accepts, its matrix pushed around it: list
// firstList + its position is called, or compiled from draw(object).
template <typename Wanted, typename Draw>
void DrawObjectListsGl(ModelView& view, int64_t firstList, Wanted&& wanted, Draw&& draw)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    int64_t position = 0;
    for (const ModelObject& object : view.Model().Objects()) {
        const int64_t list = firstList + position++;
        if (!wanted(object))
            continue;
        view.PushObjectMatrix(object);
        glVertexPointer(3, GL_DOUBLE, 0, object.vertices.Data());
        CallOrCompile(list, [&] { draw(object); });
        glPopMatrix();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

bool Visible(const ModelObject& object)
{
    return !(object.flags & OBJECT_HIDDEN);
}

// Every triangle edge once, as edge(triangle, a, b): an edge two triangles
// share goes with the first of them.
template <typename Edge>
void ForEachEdgeOnce(const ModelObject& object, Edge&& edge)
{
    TriangleLinkArray links;
    BuildTriangleLinks(object, links);
    for (int t = 0; t < links.Count(); ++t) {
        TriangleLink& link = links[t];
        for (int k = 2; k >= 0; --k) {
            if (link.flags & (LINK_DECIDED << k))
                continue;
            edge(t, link.triangle.Vertex(k), link.triangle.Vertex(NextCorner(k)));
            if (TriangleLink* other = link.neighbour[k])
                other->flags |= LINK_DECIDED << link.neighbourEdge[k];
        }
    }
}

// One light along the viewing axis, scaled by the intensity.
void SetUpLightGl()
{
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    const double k = globalSettings.lightIntensity;
    const auto light = [k](GLenum which, const std::array<double, 3>& c) {
        GLfloat value[4];
        ColourValues(value, c[0] * k, c[1] * k, c[2] * k, 1.0);
        glLightfv(GL_LIGHT0, which, value);
    };
    light(GL_AMBIENT, globalSettings.ambientLight);
    light(GL_DIFFUSE, globalSettings.diffuseLight);
    light(GL_SPECULAR, globalSettings.specularLight);
    // OpenGL's own default, in eye coordinates, whatever set it before.
    const GLfloat towardsViewer[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer);
    glPopMatrix();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
}

// The largest power of two up to n and limit.
int PowerOfTwoUpTo(int n, int limit)
{
    int p = 1;
    while (p <= n / 2 && p <= limit / 2)
        p *= 2;
    return p;
}

// GLU's own rescaling of an image whose sides are not powers of two
// overruns its buffers on an image one texel high (4097 x 1 corrupts the
// heap), so the image is brought to powers of two here, each texel the
// image's pixel nearest its centre; GLU then only halves.
void BuildMipmapsGl(const RasterImage& image)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    limit = std::max(limit, 64);
    const int width = PowerOfTwoUpTo(image.width, limit);
    const int height = PowerOfTwoUpTo(image.height, limit);
    static_assert(sizeof(RgbColor) == 3);
    if (width == image.width && height == image.height) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.pixels.get());
        return;
    }
    std::vector<RgbColor> texels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const int64_t row = (2 * int64_t{y} + 1) * image.height / (2 * int64_t{height});
        for (int x = 0; x < width; ++x) {
            const int64_t column = (2 * int64_t{x} + 1) * image.width / (2 * int64_t{width});
            texels[static_cast<size_t>(y) * width + x] = image.pixels[static_cast<size_t>(row * image.width + column)];
        }
    }
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
}

// Each textured material's image once; the name is kept in the material
// and, as the contexts share textures, serves every view.
void UploadTexturesGl(PolygonData& model)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int k = std::min(model.materialCount, model.materials.Count()) - 1; k >= 0; --k) {
        Material& m = model.materials[k];
        if (!HasTextureImage(m) || (m.glTexture != 0 && glIsTexture(static_cast<GLuint>(m.glTexture))))
            continue;
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        BuildMipmapsGl(*m.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, m.repeatS ? GL_REPEAT : GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, m.repeatT ? GL_REPEAT : GL_CLAMP);
        m.glTexture = static_cast<int>(name);
    }
}

// Depth test "greater" on a depth buffer cleared to 0: larger view z is nearer.
void ClearDepthGl()
{
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_GREATER);
    glEnable(GL_DEPTH_TEST);
}

// The object's triangles in one GL_TRIANGLES batch, split where the
// material changes.
void SendShadedTrianglesGl(ModelView& view, const ModelObject& object, bool depthOnly)
{
    const int vertices = object.UsableVertexCount();
    const int triangles = vertices > 0 ? object.UsableTriangleCount() : 0;
    int material = -1;
    if (depthOnly) {
        glBegin(GL_TRIANGLES);
        for (int t = 0; t < triangles; ++t)
            for (int c = 0; c < 3; ++c)
                ModelView::SendVertexGl(object.triangles[t].Vertex(c), vertices);
        glEnd();
        return;
    }
    const bool perTriangle = object.material < 0 && !object.triangleMaterials.IsEmpty();
    const bool perVertex = object.material < 0 && !perTriangle && !object.vertexMaterials.IsEmpty();
    if (!object.HasAnyMaterial())
        return;

    int lastNormal = -1;
    bool textured = false;
    const auto corner = [&](int t, int c) {
        const Triangle& triangle = object.triangles[t];
        if (textured && t < object.triangleTexCoords.Count()) {
            const int coordinate = object.triangleTexCoords[t].TexCoord(c);
            if (coordinate >= 0) {
                const Vec2f& uv = object.texCoords.Get(coordinate);
                glTexCoord2f(uv.u, uv.v);
            }
        }
        const int normal = triangle.Normal(c);
        if (normal != lastNormal) {
            const Vec3f& n = object.normals.Get(normal);
            glNormal3f(n.x, n.y, n.z);
            lastNormal = normal;
        }
        const int vertex = triangle.Vertex(c);
        if (perVertex) {
            const int wanted = object.vertexMaterials.Get(vertex >= 0 && vertex < vertices ? vertex : 0);
            if (wanted != material) {
                SetMaterialColoursGl(view.Model(), wanted);
                material = wanted;
            }
        }
        ModelView::SendVertexGl(vertex, vertices);
    };

    if (object.material >= 0) {
        material = object.material;
        textured = view.SetMaterialGl(material);
    } else if (perVertex) {
        // Inside the batch only materials may change; no texture coordinates are sent.
        glDisable(GL_TEXTURE_2D);
    }
    glBegin(GL_TRIANGLES);
    // Mesa's display lists join consecutive batches of triangles and apply a
    // material set between them to the joined batch: set inside the batch as
    // well, it holds from the next corner on.
    if (object.material >= 0)
        SetMaterialColoursGl(view.Model(), material);
    for (int t = 0; t < triangles; ++t) {
        if (perTriangle) {
            const int wanted = object.triangleMaterials.Get(t);
            if (wanted != material) {
                glEnd();
                textured = view.SetMaterialGl(wanted);
                material = wanted;
                glBegin(GL_TRIANGLES);
                SetMaterialColoursGl(view.Model(), wanted);
            }
        }
        for (int c = 0; c < 3; ++c)
            corner(t, c);
    }
    glEnd();
}

}  // namespace

bool ModelView::Draw(const ZafRegion& canvasArea, const ZafRegion& paintRect)
{
    const Box2i window{canvasArea.left, canvasArea.right, canvasArea.top, canvasArea.bottom};
    const Box2i output{paintRect.left, paintRect.right, paintRect.top, paintRect.bottom};
    return Draw(window, output);
}

bool ModelView::Draw(const Box2i& windowRect, const Box2i& outputRect)
{
    if (!Ready())
        return false;
    const int n = Model().Objects().Count();
    const bool depthHidden = globalSettings.depthBufferHiddenLine != 0;
    // The point, wireframe and shaded passes share lists 1..n. The edge
    // lists hold one edge pass's edges for one turn of the view: another
    // mode or hidden-line setting, or a turn the lists have not seen (also
    // one the software renderer took the flag of), makes them anew.
    if (globalSettings.drawMode != compiledDrawMode || depthHidden != compiledDepthHidden) {
        DeleteGlLists(1, n);
        compiledDrawMode = globalSettings.drawMode;
        compiledDepthHidden = depthHidden;
        rebuildCaches = true;
    }
    if (viewTransform != compiledTransform) {
        compiledTransform = viewTransform;
        rebuildCaches = true;
    }
    bool ok = true;
    switch (globalSettings.drawMode) {
    case DRAW_MODE_POINTS:
        ok = DrawPointsGl(windowRect, outputRect);
        break;
    case DRAW_MODE_WIREFRAME:
        ok = DrawWireframeGl(windowRect, outputRect);
        break;
    case DRAW_MODE_EDGES:
        ok = DrawEdgesGl(windowRect, outputRect, false);
        break;
    case DRAW_MODE_HIDDEN_LINE:
        ok = depthHidden ? DrawShadedGl(windowRect, outputRect, true) && DrawEdgesGl(windowRect, outputRect, true)
                         : DrawHiddenLineGl(windowRect, outputRect);
        break;
    case DRAW_MODE_SHADED:
        ok = DrawShadedGl(windowRect, outputRect, false);
        break;
    case DRAW_MODE_SHADED_EDGES:
        ok = DrawShadedGl(windowRect, outputRect, false) &&
             (depthHidden ? DrawEdgesGl(windowRect, outputRect, true) : DrawHiddenLineGl(windowRect, outputRect));
        break;
    default:
        break;
    }
    if (!ok)
        return false;
    DrawSelectionGl(windowRect, outputRect);
    rebuildCaches = false;
    return true;
}

void ModelView::SetLineColourGl(int material) const
{
    const Vec3d colour = MaterialLineColor(material);
    glColor3d(colour.x, colour.y, colour.z);
}

void ModelView::DeleteGlLists(int64_t first, int64_t last)
{
    // Names without a list are ignored; a range longer than a GLsizei goes in parts.
    first = std::max<int64_t>(first, 1);
    last = std::min<int64_t>(last, UINT32_MAX);
    while (first <= last) {
        const int64_t count = std::min<int64_t>(last - first + 1, INT32_MAX);
        glDeleteLists(static_cast<GLuint>(first), static_cast<GLsizei>(count));
        first += count;
    }
}

void ModelView::SendVertexGl(int index, int count)
{
    glArrayElement(index >= 0 && index < count ? index : 0);
}

void ModelView::ReleaseGlObjects()
{
    auto* glCanvas = dynamic_cast<GLCanvas*>(canvas);
    if (!modelReader || !glCanvas || !glCanvas->context || !wglMakeCurrent(glCanvas->windowDC, glCanvas->context))
        return;
    PolygonData& model = Model();
    DeleteGlLists(1, 3 * int64_t{model.Objects().Count()});
    for (int k = std::min(model.materialCount, model.materials.Count()) - 1; k >= 0; --k) {
        Material& m = model.materials[k];
        const GLuint name = static_cast<GLuint>(m.glTexture);
        if (m.texture && name != 0 && glIsTexture(name)) {
            glDeleteTextures(1, &name);
            m.glTexture = 0;
        }
    }
    wglMakeCurrent(nullptr, nullptr);
}

void ModelView::SetProjection(const Box2i& windowRect, const Box2i& outputRect)
{
    FitViewBox(visibleBox, Box2d{viewBox.xmin, viewBox.xmax, viewBox.ymin, viewBox.ymax}, windowRect);
    Box2d b;
    ScreenRectToViewBox(b, outputRect);
    glViewport(outputRect.xmin, windowRect.ymax - outputRect.ymax, outputRect.xmax - outputRect.xmin + 1,
               outputRect.ymax - outputRect.ymin + 1);
    const Box3d& a = Model().homeBox;
    // A model without depth (one point) counts a depth of 1, as fitting does.
    const double depth = a.zmax - a.zmin > 0.0 ? a.zmax - a.zmin : 1.0;
    const double width = b.xmax - b.xmin > 0.0 ? b.xmax - b.xmin : 1.0;
    const double height = b.ymax - b.ymin > 0.0 ? b.ymax - b.ymin : 1.0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScaled(2.0 / width, 2.0 / height, 1.0 / depth);
    glTranslated(-(b.xmin + b.xmax) / 2.0, -(b.ymin + b.ymax) / 2.0, -a.zmin);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(GlMatrix(viewTransform).data());
}

void ModelView::PushObjectMatrix(const ModelObject& object)
{
    glPushMatrix();
    const Matrix3x4& m = object.transform;
    glMultMatrixf(GlMatrix(m).data());
    auto unit = [](const Vec3d& v) {
        const double squared = v.x * v.x + v.y * v.y + v.z * v.z;
        return squared >= 1.0 - 1e-6 && squared <= 1.0 + 1e-6;
    };
    if (unit(m.X) && unit(m.Y) && unit(m.Z))
        glDisable(GL_NORMALIZE);
    else
        glEnable(GL_NORMALIZE);
    const Vec3d yz{m.Y.y * m.Z.z - m.Y.z * m.Z.y, m.Y.z * m.Z.x - m.Y.x * m.Z.z, m.Y.x * m.Z.y - m.Y.y * m.Z.x};
    glFrontFace(yz.x * m.X.x + yz.y * m.X.y + yz.z * m.X.z > 0.0 ? GL_CCW : GL_CW);
}

bool ModelView::SetMaterialGl(int index)
{
    if (!SetMaterialColoursGl(Model(), index))
        return false;
    if (!globalSettings.useTextures)
        return false;
    const Material& m = Model().materials.Get(index);
    if (!HasTextureImage(m)) {
        glDisable(GL_TEXTURE_2D);
        return false;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m.glTexture));
    return true;
}

void ModelView::DrawPolyLinesGl(const PolygonData& model, const ModelObject& object, int currentMaterial)
{
    for (int i = 0; i < object.lineCount; ++i) {
        const PolyLine& line = object.lines.Get(i);
        if (currentMaterial != -2) {
            const int material = model.lineStyles.Get(line.lineStyle).material;
            if (material != currentMaterial) {
                const Vec3d colour = MaterialLineColor(material);
                glColor3d(colour.x, colour.y, colour.z);
                currentMaterial = material;
            }
        }
        const int n = line.pointCount;
        if (n <= 0)
            continue;
        glBegin(n == 1 ? GL_POINTS : (line.flags & POLYLINE_CLOSED) ? GL_LINE_LOOP : GL_LINE_STRIP);
        // Indices come from the file: one outside the vertices reads vertex 0.
        for (int k = 0; k < n; ++k) {
            const Vec3d& v = object.vertices.Get(line.points.Get(k));
            glVertex3d(v.x, v.y, v.z);
        }
        glEnd();
    }
}

bool ModelView::DrawPointsGl(const Box2i& windowRect, const Box2i& outputRect)
{
    SetProjection(windowRect, outputRect);
    ClearDepthGl();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    const PolygonData& model = Model();
    DrawObjectListsGl(*this, 1, Visible, [&](const ModelObject& object) {
        const int vertices = object.UsableVertexCount();
        LineColourGl colour(*this);
        if (object.material >= 0) {
            colour.Use(object.material);
            if (vertices > 0)
                glDrawArrays(GL_POINTS, 0, vertices);
        } else if (object.HasAnyMaterial() && vertices > 0) {
            // The view's own table: the model is not changed.
            // One no triangle uses is drawn in white.
            std::vector<int> table;
            if (!object.triangleMaterials.IsEmpty())
                table = object.VertexMaterialsFromTriangles(vertices);
            glBegin(GL_POINTS);
            for (int v = vertices - 1; v >= 0; --v) {
                colour.Use(table.empty() ? object.vertexMaterials.Get(v) : table[static_cast<size_t>(v)]);
                glArrayElement(v);
            }
            glEnd();
        }
        for (int i = 0; i < object.lineCount; ++i) {
            const PolyLine& line = object.lines.Get(i);
            colour.Use(model.lineStyles.Get(line.lineStyle).material);
            if (vertices <= 0)
                continue;
            glBegin(GL_POINTS);
            for (int k = 0; k < line.pointCount; ++k)
                SendVertexGl(line.points.Get(k), vertices);
            glEnd();
        }
    });
    return true;
}

bool ModelView::DrawWireframeGl(const Box2i& windowRect, const Box2i& outputRect)
{
    SetProjection(windowRect, outputRect);
    ClearDepthGl();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.0f);
    const PolygonData& model = Model();
    DrawObjectListsGl(*this, 1, Visible, [&](const ModelObject& object) {
        LineColourGl colour(*this);
        const int vertices = object.UsableVertexCount();
        if (object.HasAnyMaterial() && vertices > 0) {
            const bool perTriangle = object.material < 0 && !object.triangleMaterials.IsEmpty();
            const bool perVertex = object.material < 0 && !perTriangle;
            if (object.material >= 0)
                colour.Use(object.material);
            const auto end = [&](int v) {
                if (perVertex)
                    colour.Use(object.vertexMaterials.Get(v >= 0 && v < vertices ? v : 0));
                SendVertexGl(v, vertices);
            };
            glBegin(GL_LINES);
            ForEachEdgeOnce(object, [&](int triangle, int a, int b) {
                if (perTriangle)
                    colour.Use(object.triangleMaterials.Get(triangle));
                end(a);
                end(b);
            });
            glEnd();
        }
        DrawPolyLinesGl(model, object, colour.Current());
    });
    return true;
}

bool ModelView::DrawSelectionGl(const Box2i& windowRect, const Box2i& outputRect)
{
    const PolygonData& model = Model();
    const int64_t n = model.Objects().Count();
    if (rebuildCaches)
        DeleteGlLists(2 * n + 1, 3 * n);
    SetProjection(windowRect, outputRect);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2.0f);
    SetLineColourGl(-1);
    const auto selected = [](const ModelObject& object) {
        return (object.flags & OBJECT_SELECTED) && Visible(object);
    };
    DrawObjectListsGl(*this, 2 * n + 1, selected, [&](const ModelObject& object) {
        const int vertices = object.UsableVertexCount();
        if (vertices > 0) {
            glBegin(GL_LINES);
            ForEachEdgeOnce(object, [&](int, int a, int b) {
                SendVertexGl(a, vertices);
                SendVertexGl(b, vertices);
            });
            glEnd();
        }
        DrawPolyLinesGl(model, object, -2);
    });
    glLineWidth(1.0f);
    return true;
}

bool ModelView::DrawShadedGl(const Box2i& windowRect, const Box2i& outputRect, bool depthOnly)
{
    SetProjection(windowRect, outputRect);
    PolygonData& model = Model();
    if (depthOnly) {
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        // The triangles only fill the depth buffer.
        const RgbColor background = PaletteColor(BackgroundColorIndex());
        glColor3ub(background.red, background.green, background.blue);
    } else {
        SetUpLightGl();
        if (globalSettings.useTextures)
            UploadTexturesGl(model);
        else
            glDisable(GL_TEXTURE_2D);
    }
    ClearDepthGl();
    glLineWidth(1.0f);
    DrawObjectListsGl(*this, 1, Visible, [&](const ModelObject& object) {
        SendShadedTrianglesGl(*this, object, depthOnly);
        if (depthOnly)
            return;
        // Lines take the plain colour, untextured; the first line sets its
        // colour, which the lit triangles left undefined.
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        DrawPolyLinesGl(model, object, NO_COLOUR_YET);
        glEnable(GL_LIGHTING);
    });
    // The passes after this one draw plain lines.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    return true;
}
