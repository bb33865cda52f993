#include "setup/SetupApp.h"

#include "setup/LanguageDlg.h"
#include "setup/SetupDlg.h"
#include "setup/common/ProgramExit.h"

using namespace winsim;

BOOL CSetupApp::InitInstance()
{
    Enable3dControls();
    // OK has stored the language already, Cancel keeps the stored one.
    CLanguageDlg languageDialog;
    languageDialog.DoModal();
    // Too old a Windows is a failed setup.
    if (!CheckWindowsVersion())
        EndProgram(1);
    CSetupDlg installDialog;
    installDialog.DoModal();
    return FALSE;
}

int main()
{
    CSetupApp app;
    return RunApplication(app);
}
