#include "shell/PrintDocument.h"

#include "shell/DocumentWindow.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

// No printer support yet: a document that would print prints nothing.
void PrintDocument(DocumentWindow* document)
{
    if (!document)
        return;
    if (!document->PrintSetup()) {
        if (globalSettings.commandLineMode)
            ShowError("Can't print this file type!");
        return;
    }
}
