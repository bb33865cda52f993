#pragma once

// The install dialog: the port list and the prompt, and on OK the driver's
// settings and the installation.

#include "platform/winsim/Dialogs.h"

#include <string>

class CSetupDlg : public winsim::CDialog {
public:
    CSetupDlg();

protected:
    void DoDataExchange() override;
    winsim::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id, int code) override;

private:
    // 1 when ports were listed; 0 after message 3 (no list, or no port setup offers).
    int FillPortList();
    void UpdatePrompt();
    void OnSelchangePort();

    winsim::CStatic portLabel_;
    winsim::CComboBox portList_;
    winsim::CEdit info_;
    winsim::CButton ok_;
    winsim::CButton cancel_;
};

// Writes "UserPort" and, when asked, the pause values to "Software\Keltoline".
void WriteDriverSettings(const std::string& port, bool pauseValues);

// Whether Windows is 5.0 (2000) or later; warns in English when not.
bool CheckWindowsVersion();
