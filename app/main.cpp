/*
 * Installs the document makers before the shell's Main runs, then turns its result into the exit
 * status.
 */
#include "platform/ZafApplication.h"
#include "shell/HostWindow.h"
#include "shell/Main.h"
#include "app/ProgramDocuments.h"

int main(int argc, char** argv)
{
    ZafApplication application(argc, argv);
    HostWindow::documentMakers = ProgramDocumentMakers();
    int result = Main(application.ArgumentCount(), application.Arguments());
    return CloseStandardOutput(ExitStatusFor(result));
}
