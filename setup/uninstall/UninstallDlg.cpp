#include "setup/uninstall/UninstallDlg.h"

#include "platform/winsim/Kernel.h"
#include "platform/winsim/Spooler.h"
#include "setup/common/DriverDirectory.h"
#include "setup/common/Language.h"
#include "setup/common/LocalizedMessageBox.h"
#include "setup/common/ModelInfo.h"
#include "setup/common/PrinterSearch.h"
#include "setup/common/ProgramExit.h"
#include "setup/common/StringTable.h"
#include "setup/uninstall/PackageFiles.h"

#include <optional>
#include <string>
#include <vector>

using namespace winsim;

namespace {

constexpr int kPromptText = 1004;
// The log lines of an uninstall that stops short: a printer still uses the
// driver, or the printers cannot be listed to see whether one does.
constexpr int kDriverKeptText = 25;
constexpr int kPrintersUnlistedText = 26;

DialogTemplate UninstallTemplate()
{
    return {"Keltoline uninstall",
            {{kPromptText, ControlKind::Static, "uninstall txt"},
             {IDOK, ControlKind::DefaultButton, "OK"},
             {IDCANCEL, ControlKind::Button, "&Cancel"}}};
}

}  // namespace

CUninstallDlg::CUninstallDlg() : CDialog(UninstallTemplate()) {}

void CUninstallDlg::DoDataExchange()
{
    DDX_Control(kPromptText, prompt_);
}

BOOL CUninstallDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    InitLanguage();
    SetWindowText(LoadLocalizedString(15));
    if (!FindPrinterByDriver(nullptr, &currentModelIndex, &printerName_)) {
        LocalizedMessageBox(this, 4, 15, MB_ICONWARNING);
        EndProgram(0);
    }
    prompt_.SetWindowText(Format(LoadLocalizedString(22), CurrentModel().driverName));
    return TRUE;
}

void CUninstallDlg::OnOK()
{
    log_ = LoadLocalizedString(20);
    failed_ = false;
    DeletePrinterEntry();
    // While a printer uses the driver, its files stay, and so does the way
    // back: the Start-menu folder with its Uninstall shortcut and the package.
    // Printers that cannot be listed may be there.
    const std::optional<std::vector<std::string>> left = PrintersUsingModelDriver();
    if (!left) {
        LogError(kPrintersUnlistedText, GetLastError());
    } else if (!left->empty()) {
        log_ += LoadLocalizedString(kDriverKeptText);
        failed_ = true;
    } else {
        DeleteDriverFiles();
        DeletePackageFiles();
        RemoveStartMenuFolder(CurrentModel().printerName);
    }
    log_ += LoadLocalizedString(18);
    MessageBox(log_, LoadLocalizedString(15), MB_OK);
    EndProgram(failed_ ? 1 : 0);
}

void CUninstallDlg::DeletePrinterEntry()
{
    // The printer the search found, by its own name: a user may have renamed it.
    HANDLE printer = nullptr;
    if (!OpenPrinterA(printerName_.c_str(), &printer, nullptr)) {
        LogError(21, GetLastError());
        return;
    }
    const bool deleted = DeletePrinter(printer) != FALSE;
    // The deletion's own error, before ClosePrinter sets another.
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    if (!deleted) {
        LogError(23, error);
        return;
    }
    log_ += LoadLocalizedString(10);
}

void CUninstallDlg::LogError(int textId, DWORD error)
{
    log_ += LoadLocalizedString(textId);
    log_ += Format(", err - %d \n", error);
    failed_ = true;
}

void CUninstallDlg::DeleteDriverFiles()
{
    log_ += LoadLocalizedString(19);
    for (const char* name : {CurrentModel().dataFile, kConverterFile})
        DeleteDriverFile(name);
}

void CUninstallDlg::DeleteDriverFile(const char* name)
{
    // Without the spooler's folder nothing is deleted, never a guessed path.
    const std::optional<std::string> driverDirectory = PrinterDriverDirectory();
    if (driverDirectory && DeleteFileIn(JoinPath(*driverDirectory, "3"), name)) {
        log_ += "  ";
        log_ += name;
        log_ += LoadLocalizedString(12);
    } else {
        log_ += "\t";
        log_ += name;
        log_ += LoadLocalizedString(11);
        failed_ = true;
    }
}
