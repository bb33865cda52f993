#include "view3d/ModelView.h"

#include "model/ModelReader.h"
#include "model/PolygonData.h"
#include "shell/GlobalSettings.h"

#include <GL/gl.h>

namespace {

// Deletes the lists first .. last (1-based names) that exist.
void DeleteLists(int first, int last)
{
    for (int name = last; name >= first; --name)
        if (glIsList(static_cast<GLuint>(name)))
            glDeleteLists(static_cast<GLuint>(name), 1);
}

}  // namespace

// Placeholder bodies of the draw passes until they land.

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
    // The point, wireframe and shaded passes share lists 1..n.
    if (globalSettings.drawMode != compiledDrawMode) {
        DeleteLists(1, n);
        compiledDrawMode = globalSettings.drawMode;
    }
    const bool depthHidden = globalSettings.depthBufferHiddenLine != 0;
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

void ModelView::ReleaseGlObjects() {}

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
    const Matrix3x4& m = viewTransform;
    const GLfloat matrix[16] = {
        static_cast<GLfloat>(m.X.x), static_cast<GLfloat>(m.X.y), static_cast<GLfloat>(m.X.z), 0.0f,
        static_cast<GLfloat>(m.Y.x), static_cast<GLfloat>(m.Y.y), static_cast<GLfloat>(m.Y.z), 0.0f,
        static_cast<GLfloat>(m.Z.x), static_cast<GLfloat>(m.Z.y), static_cast<GLfloat>(m.Z.z), 0.0f,
        static_cast<GLfloat>(m.t.x), static_cast<GLfloat>(m.t.y), static_cast<GLfloat>(m.t.z), 1.0f,
    };
    glLoadMatrixf(matrix);
}

void ModelView::PushObjectMatrix(const ModelObject& object)
{
    glPushMatrix();
    const Matrix3x4& m = object.transform;
    const GLfloat matrix[16] = {
        static_cast<GLfloat>(m.X.x), static_cast<GLfloat>(m.X.y), static_cast<GLfloat>(m.X.z), 0.0f,
        static_cast<GLfloat>(m.Y.x), static_cast<GLfloat>(m.Y.y), static_cast<GLfloat>(m.Y.z), 0.0f,
        static_cast<GLfloat>(m.Z.x), static_cast<GLfloat>(m.Z.y), static_cast<GLfloat>(m.Z.z), 0.0f,
        static_cast<GLfloat>(m.t.x), static_cast<GLfloat>(m.t.y), static_cast<GLfloat>(m.t.z), 1.0f,
    };
    glMultMatrixf(matrix);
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

bool ModelView::SetMaterialGl(int)
{
    return false;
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

bool ModelView::DrawPointsGl(const Box2i&, const Box2i&)
{
    return true;
}

bool ModelView::DrawWireframeGl(const Box2i&, const Box2i&)
{
    return true;
}

bool ModelView::DrawSelectionGl(const Box2i&, const Box2i&)
{
    return true;
}

bool ModelView::DrawShadedGl(const Box2i&, const Box2i&, bool)
{
    return true;
}
