#pragma once

// uninstall: one dialog that asks, then removes the printer, two driver
// files, the package's files and the Start-menu folder and shows its log.

#include "platform/winsim/Dialogs.h"

class CUninstallApp : public winsim::CWinApp {
public:
    winsim::BOOL InitInstance() override;
};
