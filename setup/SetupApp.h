#pragma once

// setup: the language dialog, the Windows version check, the install dialog.

#include "platform/winsim/Dialogs.h"

class CSetupApp : public winsim::CWinApp {
public:
    winsim::BOOL InitInstance() override;
};
