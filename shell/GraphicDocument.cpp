/*
 * Gives graphic documents their shared teardown, focus and print behaviour, with defaults that
 * derived kinds may override.
 */
#include "shell/GraphicDocument.h"

#include "shell/GlobalSettings.h"
#include "shell/LensWindow.h"
#include "shell/SelectionView.h"

GraphicDocument::GraphicDocument(ZafWindow* owner) : DocumentWindow(owner, 0), firstText(10), secondText(10) {}

GraphicDocument::~GraphicDocument()
{
    // The lens's views hold the document's reader and view.
    DeleteLensWindow(*this);
    secondText.Free();
    firstText.Free();
}

bool GraphicDocument::SetFocus()
{
    return view ? view->SetFocus() : false;
}

bool GraphicDocument::PrintSetup()
{
    // The confirm flag is set here because no dialog will set it; outside command-line mode the
    // flag already in the options decides the result.
    if (globalSettings.commandLineMode) {
        printOptions.printToFile = 0;
        printOptions.visibleOnly = 0;
        printOptions.ok = 1;
        printOptions.fitToPage = globalSettings.printFitToPage;
    }
    return printOptions.ok != 0;
}

ZafWindow* GraphicDocument::CreateLensWindow()
{
    return nullptr;
}
