#include "setup/uninstall/UninstallApp.h"

#include "setup/common/ProgramExit.h"
#include "setup/uninstall/UninstallDlg.h"

using namespace winsim;

BOOL CUninstallApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControls();
    CUninstallDlg dialog;
    m_pMainWnd = &dialog;
    // OK ends the program with the log's status; Cancel comes back here, with nothing changed.
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int main()
{
    CUninstallApp app;
    return RunApplication(app);
}
