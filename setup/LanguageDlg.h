#pragma once

// The first dialog: the language of every later text.

#include "platform/winsim/Dialogs.h"

class CLanguageDlg : public winsim::CDialog {
public:
    CLanguageDlg();

protected:
    void DoDataExchange() override;
    winsim::BOOL OnInitDialog() override;
    void OnOK() override;

private:
    winsim::CComboBox languages_;
};
