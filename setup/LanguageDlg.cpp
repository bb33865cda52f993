/*
 * Fills an editable combo box from kLanguageNames and, on OK, hands the selected position to
 * StoreLanguage, so the position serves as the language number.
 */
#include "setup/LanguageDlg.h"

#include "setup/common/Language.h"

using namespace winsim;

namespace {

constexpr int kLanguageList = 1025;

DialogTemplate LanguageTemplate()
{
    return {"Keltoline Setup",
            {{-1, ControlKind::Static, "Language / Sprache:"},
             {kLanguageList, ControlKind::EditableCombo, ""},
             {IDOK, ControlKind::DefaultButton, "OK"}}};
}

}  // namespace

CLanguageDlg::CLanguageDlg() : CDialog(LanguageTemplate()) {}

void CLanguageDlg::DoDataExchange()
{
    DDX_Control(kLanguageList, languages_);
}

BOOL CLanguageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    int index = 0;
    // Explicit positions 0, 1, 2 and so on keep the array's order, which the stored number depends
    // on.
    for (const char* name : kLanguageNames)
        languages_.InsertString(index++, name);
    languages_.SetCurSel(0);
    return TRUE;
}

void CLanguageDlg::OnOK()
{
    // -1 when the typed text selects no language.
    StoreLanguage(languages_.GetCurSel());
    CDialog::OnOK();
}
