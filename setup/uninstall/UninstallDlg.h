#pragma once

// The uninstall dialog: the prompt, and on OK the removal with its log.

#include "platform/winsim/Dialogs.h"

#include <string>

class CUninstallDlg : public winsim::CDialog {
public:
    CUninstallDlg();

protected:
    void DoDataExchange() override;
    winsim::BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // Deletes the printer found by OnInitDialog, logging what happened.
    void DeletePrinterEntry();
    // Appends the text (a string id) and ", err - <error> \n".
    void LogError(int textId, winsim::DWORD error);
    void DeleteDriverFiles();
    void DeleteDriverFile(const char* name);

    winsim::CStatic prompt_;
    std::string printerName_;  // the installed printer, as the spooler names it
    std::string log_;
    bool failed_ = false;  // the log holds a failure line
};
