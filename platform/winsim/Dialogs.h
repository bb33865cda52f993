#pragma once

// The dialogs of the simulated Windows, as text: the few MFC classes setup
// and uninstall derive from (application, dialog, static, edit, combo box,
// button, file finder) and MessageBoxA.
//
// A dialog or box is drawn on standard output when it opens and again each
// time it waits for input after a change. A drawing is its caption in
// brackets, its controls in template order, and an empty line:
//
//   [Keltoline installation]
//   Choose port:
//     * COM1:
//       LPT1:
//   Please click 'OK' in order to install ...
//   <OK> <Cancel (disabled)>
//
// Texts are written as they are (lines of a multi-line text each on its own
// line); list items are indented, the current one marked "*"; an editable
// combo box shows a typed text that selects nothing as "  text: ..."; buttons
// lose their "&" and the disabled ones say so; pictures are not drawn. A box
// is "[caption] icon" (warning, question, information, error, or nothing),
// its text, its buttons.
//
// Standard input gives one command a line: "select N" (0-based) or
// "select TEXT" in the dialog's list, "type TEXT" in an editable combo box,
// a button's label (without "&", any case), "ok", "cancel", "close" (the
// Cancel button), "yes", "no", or an empty line for the default button.
// An unknown command, or one for a disabled control, prints a one-line
// notice and the next line is read. The end of input is Escape: Cancel in a
// dialog and in boxes with a Cancel button, OK in an OK box, No in a Yes/No
// box. "> " is written before each read only when standard input is a
// terminal. Standard input is read no further than the line a command needs,
// so a program started afterwards reads the rest. The notices echo at most
// the first 40 bytes of the input as EscapeText gives them (Winsim.h: other
// bytes than printable ASCII as \xHH, a backslash doubled):
//   Unknown command "help".
//   No item "7" in the list.            The list is disabled.
//   The button "OK" is disabled.        There is no default button.
//   There is no text field here.        The text field is disabled.

#include "platform/winsim/WinTypes.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace winsim {

// Tests: commands from in, drawings and notices to out (null: standard
// input and output again).
void UseDialogStreams(std::istream* in, std::ostream* out);

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_TASKMODAL = 0x2000;

// Shows the box and answers with the button chosen (IDOK, IDCANCEL, IDYES,
// IDNO). The owner only says which dialog it belongs to. The last error is
// the same after the box as before it.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Notification codes a dialog receives from its controls.
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int BN_CLICKED = 0;
inline constexpr int CB_ERR = -1;

enum class ControlKind {
    Static,        // a label
    Picture,       // a bitmap; not drawn
    ReadOnlyEdit,  // multi-line, read-only
    EditableCombo, // combo box with an edit field (CBS_DROPDOWN)
    ListCombo,     // drop-down list (CBS_DROPDOWNLIST)
    Button,
    DefaultButton,
};

struct ControlTemplate {
    int id;  // -1 for a control nobody addresses
    ControlKind kind;
    std::string text;
};

struct DialogTemplate {
    std::string caption;
    std::vector<ControlTemplate> controls;
};

class CDialog;

class CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd() = default;

    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void EnableWindow(BOOL enable);
    void SetFocus();
    // MessageBox owned by this window (CWnd::MessageBox).
    int MessageBox(const std::string& text, const std::string& caption, UINT type = MB_OK);

protected:
    friend class CDialog;
    CDialog* dialog_ = nullptr;  // the dialog a control belongs to (null for the dialog itself)
    int id_ = -1;
    ControlKind kind_ = ControlKind::Static;
    std::string text_;
    bool enabled_ = true;
    void Changed();  // marks the dialog for drawing again
};

class CStatic : public CWnd {};
class CEdit : public CWnd {};
class CButton : public CWnd {};

class CComboBox : public CWnd {
public:
    // CB_INSERTSTRING: at the index (-1 appends); CB_ADDSTRING: appends
    // (no sorted boxes here). Both return the item's index, CB_ERR for an
    // index past the end.
    int InsertString(int index, const std::string& text);
    int AddString(const std::string& text);
    int GetCount() const;
    // CB_SETCURSEL / CB_GETCURSEL; -1 for none. Selecting sets the text; an
    // index out of range clears the selection and answers CB_ERR.
    int SetCurSel(int index);
    int GetCurSel() const;
    std::string GetLBText(int index) const;
    // The edit field's text, or the current item's text; "" when none.
    // (GetWindowText gives the same.)

private:
    friend class CDialog;
    std::vector<std::string> items_;
    int current_ = -1;
};

class CDialog : public CWnd {
public:
    explicit CDialog(DialogTemplate dialogTemplate);
    ~CDialog() override;

    // Makes the controls, binds the members (DoDataExchange), runs
    // OnInitDialog, then reads commands until EndDialog; answers the code
    // given to EndDialog. An exception from a handler leaves it, with the
    // dialog closed.
    virtual int DoModal();
    void EndDialog(int result);
    CWnd* GetDlgItem(int id);

protected:
    // Binds a member control to the template's control of this id (DDX_Control).
    void DDX_Control(int id, CWnd& control);
    virtual void DoDataExchange() {}
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // A control's notification (the message map): CBN_SELCHANGE after a
    // "select", BN_CLICKED for a button other than OK and Cancel.
    virtual void OnCommand(int id, int code)
    {
        (void)id;
        (void)code;
    }

private:
    friend class CWnd;
    struct Running;
    DialogTemplate template_;
    std::vector<std::unique_ptr<CWnd>> ownControls_;  // controls no member is bound to
    std::vector<CWnd*> controls_;                      // in template order
    bool changed_ = false;
    bool ended_ = false;
    int result_ = 0;
};

class CWinApp {
public:
    virtual ~CWinApp() = default;
    virtual BOOL InitInstance() { return FALSE; }
    void Enable3dControls() {}
    CWnd* m_pMainWnd = nullptr;
};

inline void AfxEnableControlContainer() {}

// MFC's file finder over FindFirstFileA (Kernel.h).
class CFileFind {
public:
    CFileFind() = default;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;
    ~CFileFind() { Close(); }

    BOOL FindFile(const std::string& pattern);
    // Moves to the next entry; FALSE after the last one (which is then current).
    BOOL FindNextFile();
    BOOL IsDots() const;
    BOOL IsDirectory() const;
    std::string GetFileName() const;
    std::string GetFilePath() const;  // the pattern's folder joined with the name
    void Close();

private:
    HANDLE find_ = nullptr;
    std::string folder_;
    std::string currentName_, nextName_;
    DWORD currentAttributes_ = 0, nextAttributes_ = 0;
    bool haveNext_ = false;
};

}  // namespace winsim
