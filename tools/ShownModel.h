#pragma once

// A model document in a host window that is shown through the kit's window
// manager, as an interactive run would show it: the canvas gets its native
// window and with it an OpenGL context. The canvas is width x height
// pixels. For glshot and the tests only.

#include "import3d/ModelReaderTable.h"
#include "model/ModelReader.h"
#include "platform/ZafEvents.h"
#include "shell/HostWindow.h"
#include "view3d/GLCanvas.h"
#include "view3d/ModelDocument.h"
#include "view3d/ModelView.h"

#include <memory>
#include <string>

class ShownModel {
public:
    // The scroll bars, the view's border and the gap between canvas and bars.
    static constexpr int FRAME = 19;

    ShownModel(int width, int height)
    {
        HostWindow::documentMakers.modelReader = FindModelReader;
        HostWindow::instance = &host;
        const ZafRegion region = ZafRegionOf(0, 0, width + FRAME, height + FRAME);
        host.SetRegion(region);
        auto made = std::make_unique<ModelDocument>(&host);
        document = made.get();
        host.document = host.Add(std::move(made));
        document->SetRegion(region);
        document->CreateView();
    }
    ~ShownModel()
    {
        ZafWindowManager::Subtract(&host);
        if (HostWindow::instance == &host)
            HostWindow::instance = nullptr;
    }
    ShownModel(const ShownModel&) = delete;
    ShownModel& operator=(const ShownModel&) = delete;

    // Loads the file; true when the view got a model.
    bool Open(const std::string& path, FileType type)
    {
        document->Open(path, type);
        return View()->modelReader != nullptr;
    }
    // Shows the host: native-window and create notifications, and the first paint.
    void Show() { ZafWindowManager::Add(&host); }
    // A full repaint, as after MarkDirty.
    void Paint()
    {
        Canvas()->fullRedraw = true;
        Canvas()->Redisplay();
    }

    ModelView* View() const { return document->View(); }
    GLCanvas* Canvas() const { return static_cast<GLCanvas*>(View()->canvas); }
    const DrawingSurface* Screen() const { return Canvas()->Screen(); }

    HostWindow host;
    ModelDocument* document = nullptr;
};
