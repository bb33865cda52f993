#pragma once

// The view of a model document: the view transform and box that say what
// of the model is shown, the map from view coordinates to pixels, the
// caches of the drawing code and the file of the text writers. Every output
// of a model (files, images, printed pages) is an operation of this class.
//
// View coordinates: a vertex goes through its object's transform, then
// `viewTransform`. Screen x = (x - visibleBox.xmin) * scaleX and screen
// y = (y - visibleBox.ymax) * scaleY, truncated; scaleY is negative, so
// screen y grows downward. A larger view z is nearer to the viewer.

#include "model/BoxTree.h"
#include "model/Geometry.h"
#include "model/Matrix.h"
#include "model/ModelObject.h"
#include "model/ProjectedObject.h"
#include "platform/DeviceContext.h"
#include "shell/DynArray.h"
#include "shell/OutputFile.h"
#include "shell/SelectionView.h"

#include <string>
#include <vector>

struct EdgeRecord;
class ModelDocument;
class ModelReader;
class PolygonData;
class RasterImage;
class MaterialPen;
class NormalTransform;
class RenderTarget;

// Drags rotate or zoom the view; the state they start from.
class ModelViewBase : public SelectionView {
public:
    explicit ModelViewBase(bool withCanvas) : SelectionView(withCanvas) {}

    // The axis indicator's screen position: the area's centre.
    virtual IntPoint AxisIndicatorPosition(const Box2i& area) const;

    // ---- Rotate and zoom drags ----
    // A press starts a drag from the view as it is (with the modifier a
    // zoom); every move recomputes the view from that start.
    void MouseDown(const ZafEventStruct& event) override;
    void MouseMove(const ZafEventStruct& event) override;
    void MouseUp(const ZafEventStruct& event) override;
    void UpdateDrag(int x, int y, const Box2i& area);
    // The axis indicator, then the drag marker, in XOR on the screen.
    void DrawOverlay(const ZafRegion& canvasArea) override;
    void DrawDragMarker(const Box2i& area, bool zoom);
    void DrawAxisIndicator(const Box2i& area);

    IntPoint dragStart;
    bool dragging = false;
    bool zoomDrag = false;
    double startAngleX = 0.0;
    double startAngleY = 0.0;
    Matrix3x4 dragStartTransform;
    Box3d dragStartBox{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    Matrix3x4 viewTransform;  // model to view
    Box3d viewBox{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // x, y on screen, z in depth
};

class ModelView : public ModelViewBase {
public:
    // With withCanvas the view makes its own GLCanvas.
    explicit ModelView(bool withCanvas);
    ~ModelView() override;

    // The object's transform followed by the view transform.
    Matrix3x4 ObjectToView(const ModelObject& object) const;
    // The kit colour index the view is drawn on: its canvas's, else dark grey.
    int BackgroundColorIndex() const;
    // The view is ready, has a reader and the model holds an object.
    bool Ready() const;
    // The shown model; only while a reader is set.
    PolygonData& Model() const;

    // Not ready, and the caches emptied.
    void ClearDirty() override;
    void ResetCaches();
    void ReleaseGlObjects();
    void UpdateScrollBars() override;
    IntPoint AxisIndicatorPosition(const Box2i& area) const override;

    // ---- Mouse, by the mouse mode; a view without a document ignores it ----
    void MouseDown(const ZafEventStruct& event) override;
    void MouseMove(const ZafEventStruct& event) override;
    void MouseUp(const ZafEventStruct& event) override;
    void SetCursor(const ZafEventStruct& event) override;
    // The selection band, the axis indicator and drag marker, the pick marks.
    void DrawOverlay(const ZafRegion& canvasArea) override;

    // ---- Picking and measurement (view box B in view coordinates) ----
    // Toggles the first vertex in B in the list of three picks.
    void PickVertex(const Box2d& b);
    // The picks' marks and the dashed lines between them, in XOR.
    void DrawPickMarks(const Box2i& area);
    // The picks' coordinates, distance or angle into the document's status line.
    void ShowMeasurement();
    // Toggles the selection of the nearest visible object under B.
    bool PickObject(const Box2d& b);

    // ---- OpenGL drawing, with the canvas's context current ----
    using ModelViewBase::Draw;
    // The canvas's paint: the draw mode's passes over the area's part.
    bool Draw(const ZafRegion& canvasArea, const ZafRegion& paintRect) override;
    bool Draw(const Box2i& windowRect, const Box2i& outputRect);
    void SetProjection(const Box2i& windowRect, const Box2i& outputRect);
    void PushObjectMatrix(const ModelObject& object);
    // True when a texture is bound.
    bool SetMaterialGl(int index);
    void DrawPolyLinesGl(const PolygonData& model, const ModelObject& object, int currentMaterial);
    bool DrawPointsGl(const Box2i& windowRect, const Box2i& outputRect);
    bool DrawWireframeGl(const Box2i& windowRect, const Box2i& outputRect);
    bool DrawSelectionGl(const Box2i& windowRect, const Box2i& outputRect);
    bool DrawShadedGl(const Box2i& windowRect, const Box2i& outputRect, bool depthOnly);
    // The edge rule's edges, over the depth buffer of the triangles just
    // drawn (overDepth) or on a cleared one.
    bool DrawEdgesGl(const Box2i& windowRect, const Box2i& outputRect, bool overDepth);
    // The visible pieces of the edges, clipped against the triangles in front.
    bool DrawHiddenLineGl(const Box2i& windowRect, const Box2i& outputRect);
    // The edge's visible pieces into the open GL_LINES batch.
    void DrawVisiblePiecesGl(const EdgeRecord& edge);
    // The material's line colour becomes OpenGL's colour.
    void SetLineColourGl(int material) const;
    // Deletes the display lists first..last (names shared by every context).
    static void DeleteGlLists(int64_t first, int64_t last);
    // Sends array element index; one outside the count of elements sends
    // element 0, as DynArray::Get reads it (indices come from files).
    static void SendVertexGl(int index, int count);

    // Widens `in` to the rectangle's aspect ratio (rect in pixels:
    // xmin..xmax, ymin..ymax), sets scaleX, scaleY and pixelSize, and keeps
    // the result inside the model's home box where it fits.
    void FitViewBox(Box2d& out, const Box2d& in, const Box2i& rect);
    // The box's corners on the screen, ordered.
    void ViewBoxToScreenRect(Box2i& out, const Box2d& in) const;
    // The rectangle's corners in view coordinates, half a pixel wider on every
    // side. A view never fitted (scales 0) gives the inverted box
    // {1, -1, 1, -1}, which contains no point.
    void ScreenRectToViewBox(Box2d& out, const Box2i& in) const;

    // ---- Software rendering ----
    // Draws the model by the settings' draw mode into the rectangle (pixels,
    // both ends included) of the image, or of the canvas's device context
    // when image is null. Unless forced the view must be ready. Modes 3 to 5
    // empty the caches afterwards.
    bool RenderSoftware(const Box2i& rect, RasterImage* image, bool forced);
    // The draw procedures, on a target made for one rendering.
    bool RenderPoints(const Box2i& rect, RenderTarget& target);
    bool RenderWireframe(const Box2i& rect, RenderTarget& target);
    bool RenderEdges(const Box2i& rect, RenderTarget& target);
    bool RenderHiddenLine(const Box2i& rect, RenderTarget& target);
    bool RenderShaded(const Box2i& rect, RenderTarget& target);

    // FitViewBox for the output rectangle, whose corner becomes the origin
    // of the pixels the line procedures draw.
    void FitToOutput(const Box2i& rect);
    // The pixel of a point in view coordinates (the screen map plus the origin).
    IntPoint ScreenPoint(double x, double y) const;

    // The line and point colour of a material, 0..1: by colour mode, kept
    // apart from the background; white for an index outside the table.
    Vec3d MaterialLineColor(int index) const;
    // The target's pen becomes the material's line colour.
    void SetMaterialPen(int material, RenderTarget& target);
    // A segment in view coordinates, clipped to visibleBox.
    void DrawSegment(const Vec2d& a, const Vec2d& b, RenderTarget& target);
    // The segment between two vertices of an object (an index outside the
    // array reads vertex 0).
    void DrawModelEdge(const ModelObject& object, int a, int b, RenderTarget& target);
    // The object's polylines, the pen following their styles' materials.
    void DrawPolyLines(const PolygonData& model, const ModelObject& object, MaterialPen& pen);
    // The parts of the edge that no triangle hides.
    void DrawVisiblePieces(const EdgeRecord& edge, RenderTarget& target);

    // ---- Hidden-line edges ----
    // The per-object cache of projected geometry: made once, projected for
    // the current view while rebuildCaches is set, which projecting clears.
    // Without edges the links get no neighbours or creases: enough for
    // hiding the shaded pass's polylines, which alone build it so, and a
    // later call that wants edges builds them.
    void BuildProjectedObjects(bool withEdges = true);
    void ProjectObjects();
    // The box of the object's first vertexCount vertices in view
    // coordinates by toView, its ObjectToView; each is also stored in
    // vertices unless that is null.
    static Box3f ProjectVertices(const ModelObject& object, const Matrix3x4& toView, Vec3d* vertices,
                                 int vertexCount);
    // The object's first normalCount normals turned into view coordinates
    // by turn, made from its transform and the view's, of unit length.
    static void ProjectNormals(const ModelObject& object, const NormalTransform& turn, Vec3f* normals,
                               int normalCount);
    // Empties the edge and projection caches; the objects' links go back to
    // keptLinks.
    void DropProjectionCaches();
    // True when the triangles in front hide the whole edge; otherwise the
    // hidden parts are in its intervals.
    bool ClipEdge(EdgeRecord& edge);
    // The polylines of the visible objects, each segment cut where nearer
    // triangles hide it, in their styles' materials; edge is the record reused.
    void DrawHiddenPolyLines(EdgeRecord& edge, MaterialPen& pen);

    // ---- Images ----
    // Renders the model into the image: a new image at the output size,
    // showing the whole model, or a given image at its size in the default
    // view. The view state is as before afterwards.
    bool RenderToImage(RasterImage& image);
    // The canvas's background over the whole image, then the model at the image's size.
    void RenderOnBackground(RasterImage& image, bool forced);
    // With showProgress set, the percentage goes to the document's status,
    // or to the reader's progress without a document; start marks a new run.
    void ReportWriteProgress(int percent, bool start);
    void EndWriteProgress();

    // Scroll-bar callbacks: the kit's scroll events move the view box over the home box.
    int VerticalScrolled(const ZafEventStruct& event);
    int HorizontalScrolled(const ZafEventStruct& event);

    // The writers. Each writes the visible objects as the view shows them;
    // with nothing to write it says "No drawing to export.".
    void WriteDxf(const std::string& path);
    void WritePostScript(const std::string& path);
    void WriteEps(const std::string& path);
    void WriteVrml2(const std::string& path);
    void WriteStlText(const std::string& path);
    void WriteStlBinary(const std::string& path);
    void WriteBmp(const std::string& path);
    void WritePcx(const std::string& path);
    void WriteJpeg(const std::string& path);
    void WriteTiff(const std::string& path);
    void WritePng(const std::string& path);
    void WriteIges(const std::string& path);
    void WriteGlSource(const std::string& path);
    void WritePdf(const std::string& path);
    void WriteXpm(const std::string& path);
    void WriteXpmList(const std::string& path);
    void WriteObj(const std::string& path);
    void WriteLwo(const std::string& path);
    void WriteSwf(const std::string& path);
    void WriteGidMesh(const std::string& path);

    ModelReader* modelReader = nullptr;  // not owned; null: no model
    ModelDocument* document = nullptr;
    int lastVerticalScroll = 0;
    int lastHorizontalScroll = 0;
    Box2d visibleBox{0.0, 0.0, 0.0, 0.0};  // viewBox widened to the output's aspect ratio
    double scaleX = 0.0;  // pixels per view unit
    double scaleY = 0.0;  // negative
    double pixelSize = 0.0;  // view units per pixel
    int savedDrawMode = 0;
    // The draw mode lists 1..n were compiled for (the point, wireframe and
    // shaded passes share them); -1 before any.
    int compiledDrawMode = -1;
    bool compiledDepthHidden = true;  // the hidden-line setting the edge lists were made with
    Matrix3x4 compiledTransform;      // the view transform they were made for
    std::vector<TriangleLinkArray> edgeCache;  // per object, for the edge passes
    std::vector<ProjectedObject> projectedObjects;
    bool projectedWithEdges = true;  // as BuildProjectedObjects made them
    // Per object its links as built (neighbours, normals, crease bits), which
    // hold no view: kept from one rendering to the next for the same object
    // arrays and crease angle, and dropped by ResetCaches (a new model).
    struct KeptLinks {
        const ModelObject* object = nullptr;
        const Triangle* triangles = nullptr;
        int triangleCount = 0;
        const Vec3d* vertices = nullptr;
        int vertexCount = 0;
        TriangleLinkArray links;  // empty while a projected object holds them
        size_t flagsAt = 0;       // each link's flags as built, in keptFlags from here
        int flagCount = -1;       // -1: none kept
        bool withEdges = false;   // the links have their neighbours and creases
    };
    std::vector<KeptLinks> keptLinks;
    std::vector<int> keptFlags;  // one block for every object: a part costs no array of its own
    double keptCreaseAngle = 0.0;
    BoxTree objectTree;
    bool rebuildCaches = true;
    bool showProgress = true;
    Box2i pickBox;
    const Vec3d* pickedVertices[3] = {nullptr, nullptr, nullptr};
    const ModelObject* pickedObjects[3] = {nullptr, nullptr, nullptr};
    TextOutputFile outputFile;  // the text writers' file
    IntPoint renderOrigin;      // the output rectangle's corner during a rendering
    ColorRef penColour = 0;
    HPEN pen = nullptr;
    HPEN previousPen = nullptr;

private:
    // A scroll event's new thumb position, or false when nothing moves.
    bool ScrolledTo(const ZafEventStruct& event, bool vertical, double& t);
    void ScrollFinished(const ZafEventStruct& event);
};
