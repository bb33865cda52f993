/*
 * Runs the install dialog from filling its port list to its final state. OnInitDialog loads the
 * texts and offers the ports, and each new selection rewrites the prompt. OnOK puts the port into
 * State(), refuses if a printer already uses the driver, writes the settings and calls
 * RunInstallation. Several paths end the whole program instead of returning to the dialog.
 */
#include "setup/SetupDlg.h"

#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"
#include "setup/Installation.h"
#include "setup/SetupState.h"
#include "setup/common/Enumeration.h"
#include "setup/common/Language.h"
#include "setup/common/LocalizedMessageBox.h"
#include "setup/common/ModelInfo.h"
#include "setup/common/PrinterSearch.h"
#include "setup/common/ProgramExit.h"
#include "setup/common/SettingsKey.h"
#include "setup/common/StringTable.h"

#include <cstring>

using namespace winsim;

namespace {

constexpr int kInfoText = 1001;
constexpr int kPortList = 1020;
constexpr int kPortLabel = 1023;

DialogTemplate InstallTemplate()
{
    return {"installation",
            {{-1, ControlKind::Picture, ""},
             {kPortLabel, ControlKind::Static, "Static"},
             {kPortList, ControlKind::ListCombo, ""},
             {kInfoText, ControlKind::ReadOnlyEdit, ""},
             {IDOK, ControlKind::DefaultButton, "OK"},
             {IDCANCEL, ControlKind::Button, "&Cancel"}}};
}

// The port kinds setup offers, compared case-sensitively with the name's start.
bool IsOfferedPort(const char* name)
{
    // Only the start counts: "COM1:" and "FILE:" match, "com1:" does not.
    for (const char* prefix : {"COM", "LPT", "USB", "FILE"})
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

}  // namespace

void WriteDriverSettings(const std::string& port, bool pauseValues)
{
    SettingsKey key(KEY_ALL_ACCESS);
    key.SetString("UserPort", port);
    // Without pauseValues the three stored pause values stay untouched.
    if (pauseValues) {
        key.SetDword("SleepMilliSec", 0);
        key.SetDword("PauseBlockSize", 10000);
        key.SetDword("PauseTimeSpan", 10000);
    }
    key.Flush();
}

bool CheckWindowsVersion()
{
    // The low byte of GetVersion is the major version: 5.1 gives 0x0105 in the low word, so 5
    // passes, while 4 is refused.
    if ((GetVersion() & 0xFF) >= 5)
        return true;
    // The language is not read yet, so this is always the English text.
    const std::string text = LoadLocalizedString(9);
    MessageBoxA(nullptr, text.c_str(), CurrentModel().printerName, MB_TASKMODAL | MB_ICONWARNING);
    return false;
}

CSetupDlg::CSetupDlg() : CDialog(InstallTemplate()) {}

void CSetupDlg::DoDataExchange()
{
    DDX_Control(kPortLabel, portLabel_);
    DDX_Control(kPortList, portList_);
    DDX_Control(kInfoText, info_);
    DDX_Control(IDOK, ok_);
    DDX_Control(IDCANCEL, cancel_);
}

BOOL CSetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Must precede the text loads below, which depend on the language.
    InitLanguage();
    SetWindowText(LoadLocalizedString(6));
    cancel_.SetWindowText(LoadLocalizedString(8));
    portLabel_.SetWindowText(LoadLocalizedString(2));
    // No port to offer is an aborted installation, not a cancelled one.
    if (!FillPortList())
        EndProgram(1);
    // Set before UpdatePrompt, which reads the model's printer name.
    currentModelIndex = 0;
    UpdatePrompt();
    return TRUE;
}

int CSetupDlg::FillPortList()
{
    // A failed enumeration lists nothing.
    const auto ports = Enumerate<PORT_INFO_1A>([](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
        return EnumPortsA(nullptr, 1, buffer, size, needed, returned);
    });
    for (const PORT_INFO_1A& port : ports.Records())
        if (port.pName && IsOfferedPort(port.pName))
            portList_.AddString(port.pName);
    // Without a port the printer could not be made after the driver was installed.
    if (portList_.GetCount() == 0) {
        LocalizedMessageBox(this, 3, 6, MB_ICONWARNING);
        return 0;
    }
    // Selecting an entry gives the prompt and OnOK a port name even if the user never touches the
    // list.
    portList_.SetCurSel(0);
    return 1;
}

void CSetupDlg::UpdatePrompt()
{
    // Text 7 is the format string; it receives the printer name, then the port.
    info_.SetWindowText(
        Format(LoadLocalizedString(7), CurrentModel().printerName, portList_.GetWindowText()));
}

void CSetupDlg::OnSelchangePort()
{
    UpdatePrompt();
}

void CSetupDlg::OnCommand(int id, int code)
{
    if (id == kPortList && code == CBN_SELCHANGE)
        OnSelchangePort();
}

void CSetupDlg::OnOK()
{
    // Both buttons are disabled so that installation cannot be started again or cancelled while it
    // runs.
    ok_.EnableWindow(FALSE);
    cancel_.EnableWindow(FALSE);
    SetupState& state = State();
    // Stored before RunInstallation, because CreatePrinter takes its port from there.
    state.chosenPort = portList_.GetWindowText();
    // The stored settings change only when setup goes on to install.
    if (FindPrinterByDriver(CurrentModel().driverName)) {
        LocalizedMessageBox(this, 5, 6, MB_ICONWARNING);
        EndProgram(1);
    }
    WriteDriverSettings(state.chosenPort, true);
    RunInstallation(this);
    // Reached only after a complete installation, since RunInstallation ends the program
    // otherwise. The base OnOK is not called, so the dialog stays open with the result, and the
    // relabelled cancel button closes it.
    info_.SetWindowText(LoadLocalizedString(14));
    cancel_.EnableWindow(TRUE);
    cancel_.SetWindowText(LoadLocalizedString(13));
    cancel_.SetFocus();
    ok_.EnableWindow(FALSE);
    portLabel_.EnableWindow(FALSE);
    portList_.EnableWindow(FALSE);
}
