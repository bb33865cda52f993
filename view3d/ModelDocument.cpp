/*
 * Ties a model file's reader to the ModelView that shows, exports and prints it. Open loads the
 * file through a reader chosen by file type, then hands that reader to the view and to an open
 * lens; Export, PrintPage and SetViewOrientation work on the view alone. The document owns the
 * reader while the views hold plain pointers to it, so Open empties their caches and pointers
 * before the reader loads again or is replaced.
 */
#include "view3d/ModelDocument.h"

#include "model/ModelReader.h"
#include "model/ModelStatistics.h"
#include "platform/ZafColors.h"
#include "platform/ZafText.h"
#include "shell/BufferedCanvas.h"
#include "shell/DocumentFactory.h"
#include "shell/HostWindow.h"
#include "shell/Numeric.h"
#include "shell/ValueRestorer.h"
#include "view3d/ModelLensWindow.h"
#include "view3d/ModelView.h"
#include "view3d/ModelViewState.h"

#include <array>

namespace {

// Pairs a command with a pointer to the view method that serves it, so Export can look it up and
// call it on the current view.
struct ExportRow {
    ExportCommand command;
    void (ModelView::*write)(const std::string&);
};

// HP-GL, HP-GL/2, CGM and the C array have no model writer.
constexpr std::array<ExportRow, 20> EXPORTS = {{
    {EXPORT_DXF, &ModelView::WriteDxf},
    {EXPORT_PS, &ModelView::WritePostScript},
    {EXPORT_EPS, &ModelView::WriteEps},
    {EXPORT_VRML2, &ModelView::WriteVrml2},
    {EXPORT_STL_TEXT, &ModelView::WriteStlText},
    {EXPORT_STL_BINARY, &ModelView::WriteStlBinary},
    {EXPORT_BMP, &ModelView::WriteBmp},
    {EXPORT_PCX, &ModelView::WritePcx},
    {EXPORT_JPEG, &ModelView::WriteJpeg},
    {EXPORT_TIFF, &ModelView::WriteTiff},
    {EXPORT_PNG, &ModelView::WritePng},
    {EXPORT_IGES, &ModelView::WriteIges},
    {EXPORT_GL_SOURCE, &ModelView::WriteGlSource},
    {EXPORT_PDF, &ModelView::WritePdf},
    {EXPORT_XPM, &ModelView::WriteXpm},
    {EXPORT_XPM_LIST, &ModelView::WriteXpmList},
    {EXPORT_OBJ, &ModelView::WriteObj},
    {EXPORT_LWO, &ModelView::WriteLwo},
    {EXPORT_SWF, &ModelView::WriteSwf},
    {EXPORT_GID, &ModelView::WriteGidMesh},
}};

}  // namespace

ModelDocument::ModelDocument(ZafWindow* owner) : GraphicDocument(owner)
{
    // One line along the bottom edge; the view fills the document over it.
    statusLine = Add(std::make_unique<ZafText>(0, 464, 640, 16));
}

ModelDocument::~ModelDocument()
{
    if (ModelView* modelView = View())
        modelView->ResetCaches();
}

ModelView* ModelDocument::View() const
{
    // CreateView stores a ModelView here, which is what makes the unchecked cast valid. Before
    // CreateView the result is null, so callers test it.
    return static_cast<ModelView*>(view);
}

ModelReader* ModelDocument::Model() const
{
    // Only model readers are ever put here.
    return static_cast<ModelReader*>(reader.get());
}

void ModelDocument::CreateView()
{
    if (view)
        return;
    auto modelView = std::make_unique<ModelView>(true);
    // With a document set, the view sends its write progress and measurements there; without one,
    // progress goes to the reader.
    modelView->document = this;
    view = Add(std::move(modelView));
}

bool ModelDocument::AcceptsType(FileType fileType) const
{
    // The range test depends on the order of the FileType values: a type inserted between these
    // two would be accepted as a model too.
    return (fileType >= FILE_TYPE_AC3D && fileType <= FILE_TYPE_PLS) || fileType == FILE_TYPE_DXF ||
           fileType == FILE_TYPE_VRML;
}

void ModelDocument::Open(const std::string& path, FileType fileType)
{
    ModelView* modelView = View();
    if (modelView) {
        // The caches point into the model the next load frees.
        modelView->ResetCaches();
        modelView->modelReader = nullptr;
        // The picks are addresses of vertices and objects inside the old model, so they have to go
        // before the load replaces it.
        for (int i = 0; i < 3; ++i) {
            modelView->pickedVertices[i] = nullptr;
            modelView->pickedObjects[i] = nullptr;
        }
    }
    ModelView* lensView = nullptr;
    if (auto* lens = dynamic_cast<ModelLensWindow*>(lensWindow))
        lensView = lens->Inner();
    if (lensView) {
        // Its caches point into the old model too.
        lensView->ResetCaches();
        lensView->modelReader = nullptr;
    }
    // A reader of the same type is kept and simply loads again; one of another type is dropped
    // here so that the block below makes its successor.
    if (reader && reader->fileType != fileType)
        reader.reset();
    if (!reader) {
        const ModelReaderLookup lookup = HostWindow::documentMakers.modelReader;
        const ModelReaderRow* row = lookup ? lookup(fileType) : nullptr;
        // A type without a row ends the open silently, while a row without a maker tells the user
        // that the type is not supported.
        if (!row)
            return;
        if (!row->make) {
            ShowOpenNotSupported(fileType, path);
            return;
        }
        reader = row->make();
    }
    ModelReader* modelReader = Model();
    // After a failed load the views keep their null modelReader, so Ready is false for them, and
    // the window title stays as it was.
    if (!modelReader->Load(path))
        return;

    if (owner)
        owner->SetText(path);
    if (modelView) {
        modelView->modelReader = modelReader;
        modelView->viewTransform = modelReader->model.viewTransform;
        modelView->viewBox = modelReader->model.viewBox;
        modelView->MarkDirty();
    }
    // The lens gets only the reader; its transform and box are not taken from the model here.
    if (lensView) {
        lensView->modelReader = modelReader;
        lensView->MarkDirty();
    }
}

void ModelDocument::Export(ExportCommand command, const std::string& path)
{
    ModelView* modelView = View();
    if (!modelView)
        return;
    for (const ExportRow& row : EXPORTS)
        if (row.command == command) {
            (modelView->*row.write)(path);
            return;
        }
}

std::string ModelDocument::InfoText() const
{
    // The reader's text may be null, and a std::string must not be built from a null pointer.
    const char* text = reader ? reader->InfoText() : nullptr;
    return text ? std::string(text) : std::string();
}

int ModelDocument::PageCount(DeviceContext*, const PrintArea&, double)
{
    const ModelView* modelView = View();
    return modelView && modelView->Ready() ? 1 : 0;
}

void ModelDocument::PrintPage(int, DeviceContext* target, const PrintArea& area, double scale)
{
    ModelView* modelView = View();
    if (!modelView || !modelView->canvas || !modelView->modelReader || modelView->Model().Objects().IsEmpty())
        return;
    // These three are made before the view box and the canvas fields change below, so that they
    // capture the screen's values and not the page's.
    ModelViewState saved(*modelView);
    ValueRestorer<HDC> deviceContext(modelView->canvas->deviceContext);
    ValueRestorer<int> colorIndex(modelView->canvas->colorIndex);

    if (!printOptions.visibleOnly)
        ComputeBoundingCube(modelView->Model(), modelView->viewBox);
    // Box2i takes both x limits first, then both y limits, hence left, right, top, bottom.
    const Box2i rect{SaturateToInt(area.left * scale), SaturateToInt(area.right * scale),
                     SaturateToInt(area.top * scale), SaturateToInt(area.bottom * scale)};
    modelView->canvas->deviceContext = target;
    modelView->canvas->colorIndex = ZAF_CLR_WHITE;
    modelView->RenderSoftware(rect, nullptr, false);
}

void ModelDocument::SetViewOrientation(const Matrix3x4& rotation)
{
    ModelView* modelView = View();
    if (!modelView)
        return;
    const Box3d& box = modelView->viewBox;
    const Vec3d centre{(box.xmin + box.xmax) / 2.0, (box.ymin + box.ymax) / 2.0, (box.zmin + box.zmax) / 2.0};
    Matrix3x4& transform = modelView->viewTransform;
    // The box's centre is in view coordinates; the inverted transform leads it back to the model
    // point now shown there.
    transform.Invert();
    Vec3d shown;
    transform.Apply(shown, centre);
    transform.SetIdentity();
    // Moves that model point to the origin, turns about it, then moves it to the centre again.
    // With an identity transform, centre (5, 0, 0) and a quarter turn about z, t goes from (-5, 0,
    // 0) to (0, -5, 0) to (5, -5, 0); the point (5, 0, 0) turns to (0, 5, 0) and lands on (5, 0,
    // 0) as before.
    transform.t = Vec3d{-shown.x, -shown.y, -shown.z};
    transform.Compose(rotation);
    transform.t = Vec3d{transform.t.x + centre.x, transform.t.y + centre.y, transform.t.z + centre.z};
}

ZafWindow* ModelDocument::CreateLensWindow()
{
    return OpenLensWindow(*this, [this] { return std::make_unique<ModelLensWindow>(*this); });
}
