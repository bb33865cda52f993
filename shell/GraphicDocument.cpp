#include "shell/GraphicDocument.h"

#include "shell/SelectionView.h"

GraphicDocument::GraphicDocument(ZafWindow* owner) : DocumentWindow(owner, 0), firstText(10), secondText(10) {}

GraphicDocument::~GraphicDocument()
{
    secondText.Free();
    firstText.Free();
}

bool GraphicDocument::SetFocus()
{
    return view ? view->SetFocus() : false;
}

ZafWindow* GraphicDocument::CreateLensWindow()
{
    return nullptr;
}
