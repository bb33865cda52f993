#include "shell/LensWindow.h"

#include "shell/GraphicDocument.h"
#include "shell/HostWindow.h"

// Placeholder bodies until the lens windows land.
LensWindow::LensWindow(GraphicDocument& owner) : ZafWindow(10, 10, 300, 300), document(&owner)
{
    owner.lensWindow = this;
}

LensWindow::~LensWindow()
{
    if (document && document->lensWindow == this)
        document->lensWindow = nullptr;
}

void LensWindow::AttachScrollCallbacks() {}

bool LensWindow::SetFocus()
{
    return ZafWindow::SetFocus();
}

int LensWindow::Event(const ZafEventStruct& event)
{
    return ZafWindow::Event(event);
}

void DeleteLensWindow(GraphicDocument& document)
{
    ZafWindow* lens = document.lensWindow;
    if (!lens)
        return;
    if (HostWindow* host = dynamic_cast<HostWindow*>(document.owner); host && host->DeleteLensWindow(lens))
        return;
    delete lens;
}
