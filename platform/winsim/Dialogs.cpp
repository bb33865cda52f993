/*
 * Runs modal dialogs and message boxes as a text conversation: draw, read a line, act on it, draw
 * again if something changed. DoModal builds the controls from the template, lets DoDataExchange
 * swap in the program's own control objects, calls OnInitDialog and then loops over commands until
 * EndDialog has been called. Control setters don't draw; they set a changed flag on their dialog,
 * which the loop checks before the next read. Boxes and dialogs share the same line reader and
 * output stream. The file finder at the end is separate and keeps one directory entry fetched
 * ahead.
 */
#include "platform/winsim/Dialogs.h"

#include "platform/winsim/Kernel.h"
#include "platform/winsim/Winsim.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace winsim {

namespace {

// Null means standard input or output. The streams are borrowed, so they must outlive their use
// here or be reset with UseDialogStreams.
std::istream* commandInput = nullptr;
std::ostream* drawingOutput = nullptr;

std::ostream& Output()
{
    return drawingOutput ? *drawingOutput : std::cout;
}

// Reads no byte past the line's end, so a program started after the dialog
// reads the rest of the input: blocks and a seek back where standard input
// is a file, one byte at a time from a pipe or a terminal.
bool ReadStandardInputLine(std::string& line)
{
    // Seeking by 0 moves nothing but fails on a pipe or terminal. There, bytes read too far could
    // not be given back, hence the single-byte reads below.
    const bool seekable = lseek(STDIN_FILENO, 0, SEEK_CUR) != -1;
    char block[4096];
    bool readAny = false;
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, block, seekable ? sizeof block : 1);
        if (got < 0 && errno == EINTR)
            continue;
        // A last line without a line end still counts as a line; the call after it finds nothing
        // and returns false.
        if (got <= 0)
            return readAny;  // a read error ends the input as Escape would
        readAny = true;
        const char* end = static_cast<const char*>(std::memchr(block, '\n', static_cast<size_t>(got)));
        if (!end) {
            line.append(block, static_cast<size_t>(got));
            continue;
        }
        line.append(block, static_cast<size_t>(end - block));
        // Bytes of the block that lie after the line end. With "ok\nrest" in the block, got is 7
        // and the line end is at 2, so 4 bytes are unread and the file position goes back by 4.
        const off_t unread = block + got - (end + 1);
        if (unread > 0)
            lseek(STDIN_FILENO, -unread, SEEK_CUR);
        return true;
    }
}

// One command line without its line end; false at the end of input.
bool ReadCommand(std::string& line)
{
    line.clear();
    bool got;
    if (commandInput) {
        got = static_cast<bool>(std::getline(*commandInput, line));
    } else {
        // A prompt is for a person typing; piped or redirected input gets none, which keeps the
        // output the same from run to run.
        if (isatty(STDIN_FILENO))
            Output() << "> " << std::flush;
        got = ReadStandardInputLine(line);
    }
    // Both readers stop at '\n', so a line ending in CR LF still carries its '\r', which would
    // keep "ok" from matching.
    if (got && !line.empty() && line.back() == '\r')
        line.pop_back();
    return got;
}

void Notice(const std::string& text)
{
    Output() << text << '\n' << std::flush;
}

// What a notice may echo of the input: its start, escaped as the layer's
// files are, so only printable ASCII reaches the output.
std::string Excerpt(std::string_view input)
{
    constexpr size_t kLongest = 40;
    // The cut is made before escaping, so the limit counts input bytes and the echoed text can be
    // longer. The dots stand inside the quotes and show that input was left out.
    return "\"" + EscapeText(input.substr(0, kLongest)) + (input.size() > kLongest ? "...\"" : "\"");
}

void UnknownCommand(std::string_view command)
{
    Notice("Unknown command " + Excerpt(command) + ".");
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Whether the line is "verb TEXT" (the verb in any case), and its TEXT.
bool SplitVerb(std::string_view line, std::string_view verb, std::string_view& argument)
{
    // The size test comes first because it makes line[verb.size()] a valid index. A bare "select"
    // is therefore no verb and is tried as a button, while "select " is one with an empty
    // argument.
    if (line.size() <= verb.size() || line[verb.size()] != ' ' ||
        !EqualsIgnoringAsciiCase(line.substr(0, verb.size()), verb))
        return false;
    argument = line.substr(verb.size() + 1);
    return true;
}

// A button's label as shown: "&" marks the access key, "&&" is one "&".
std::string Label(const std::string& text)
{
    std::string label;
    for (size_t i = 0; i < text.size(); ++i) {
        // The increment skips the "&" and the next character is copied whatever it is: "&Next"
        // gives "Next" and "A && B" gives "A & B". A single "&" at the very end is dropped.
        if (text[i] == '&' && ++i == text.size())
            break;
        label += text[i];
    }
    return label;
}

// The lines of a text; a line end at its very end opens no further line.
void WriteLines(std::ostream& out, std::string_view text)
{
    // Empty lines inside the text are kept: "a\n\nb" writes three lines, "a\n" writes one, and an
    // empty text writes nothing.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out << line << '\n';
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

// The button a keyword names when no label matches.
int KeywordButton(std::string_view command)
{
    // "cancel" and "close" share one id. No entry has the id 0, so 0 can mean that the word is no
    // keyword.
    struct Keyword {
        const char* word;
        int id;
    };
    static constexpr Keyword kKeywords[] = {
        {"ok", IDOK}, {"cancel", IDCANCEL}, {"close", IDCANCEL}, {"yes", IDYES}, {"no", IDNO},
    };
    for (const Keyword& keyword : kKeywords)
        if (EqualsIgnoringAsciiCase(command, keyword.word))
            return keyword.id;
    return 0;
}

struct BoxButton {
    int id;
    const char* label;
};

struct BoxKind {
    UINT type;
    BoxButton buttons[3];
    int count;
};

// The button set and the icon sit in separate hex digits of the type. MB_YESNO | MB_ICONQUESTION |
// MB_DEFBUTTON2 is 0x124: the first mask gives 4, the second 0x20, and 0x100 is left for the
// default button test.
constexpr UINT kBoxTypeMask = 0xF;
constexpr UINT kBoxIconMask = 0xF0;

// Types other than these show an OK box.
constexpr BoxKind kBoxKinds[] = {
    {MB_OK, {{IDOK, "OK"}}, 1},
    {MB_OKCANCEL, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}, 2},
    {MB_YESNOCANCEL, {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}, 3},
    {MB_YESNO, {{IDYES, "Yes"}, {IDNO, "No"}}, 2},
};

const char* IconWord(UINT type)
{
    // The icons are values of one field, not separate bits: 0x30 is a warning, not an error plus a
    // question. So the masked value is compared as a whole.
    switch (type & kBoxIconMask) {
    case MB_ICONERROR:
        return "error";
    case MB_ICONQUESTION:
        return "question";
    case MB_ICONWARNING:
        return "warning";
    case MB_ICONINFORMATION:
        return "information";
    default:
        return nullptr;
    }
}

// A box leaves the last error as it found it, also when it is left by an exception.
class KeptLastError {
public:
    // Writing to the output or reading input may change the last error. The destructor puts the
    // saved code back on whichever way the scope is left.
    KeptLastError() : code_(GetLastError()) {}
    ~KeptLastError() { SetLastError(code_); }
    KeptLastError(const KeptLastError&) = delete;
    KeptLastError& operator=(const KeptLastError&) = delete;

private:
    DWORD code_;
};

bool IsButton(ControlKind kind)
{
    return kind == ControlKind::Button || kind == ControlKind::DefaultButton;
}

bool IsCombo(ControlKind kind)
{
    return kind == ControlKind::EditableCombo || kind == ControlKind::ListCombo;
}

}  // namespace

void UseDialogStreams(std::istream* in, std::ostream* out)
{
    commandInput = in;
    drawingOutput = out;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type)
{
    (void)owner;
    const KeptLastError kept;
    // Starts at the OK box, which stays chosen when no entry matches the type.
    const BoxKind* kind = &kBoxKinds[0];
    for (const BoxKind& candidate : kBoxKinds)
        if (candidate.type == (type & kBoxTypeMask))
            kind = &candidate;
    const BoxButton* const buttons = kind->buttons;
    const int count = kind->count;
    // Tells whether this box has a button with the id, so that a keyword cannot answer with a
    // button that isn't shown.
    auto find = [&](int id) {
        for (int i = 0; i < count; ++i)
            if (buttons[i].id == id)
                return true;
        return false;
    };

    std::ostream& out = Output();
    out << '[' << (caption ? caption : "Error") << ']';
    if (const char* icon = IconWord(type))
        out << ' ' << icon;
    out << '\n';
    WriteLines(out, text ? text : "");
    for (int i = 0; i < count; ++i)
        out << (i ? " <" : "<") << buttons[i].label << '>';
    out << "\n\n" << std::flush;

    // The index is 0 or 1. A box with one button ignores MB_DEFBUTTON2, since index 1 would name
    // an unfilled button.
    const int defaultButton = (type & MB_DEFBUTTON2) && count > 1 ? 1 : 0;
    std::string line;
    while (ReadCommand(line)) {
        const std::string_view command = TrimBlanks(line);
        if (command.empty())
            return buttons[defaultButton].id;
        for (int i = 0; i < count; ++i)
            if (EqualsIgnoringAsciiCase(command, buttons[i].label))
                return buttons[i].id;
        // Labels were tried first; this adds words such as "close", which answers IDCANCEL in a
        // box that has Cancel. In an OK box the same word is reported as unknown.
        const int named = KeywordButton(command);
        if (named != 0 && find(named))
            return named;
        UnknownCommand(command);
    }
    // The end of input is Escape.
    if (find(IDCANCEL))
        return IDCANCEL;
    return find(IDNO) ? IDNO : IDOK;
}

void CWnd::SetWindowText(const std::string& text)
{
    // Setting the same text again must not mark a change, or the dialog would be drawn once more
    // for nothing.
    if (text_ == text)
        return;
    text_ = text;
    Changed();
}

std::string CWnd::GetWindowText() const
{
    return text_;
}

void CWnd::EnableWindow(BOOL enable)
{
    // A BOOL may hold a nonzero value other than TRUE, so it is reduced to a bool before it is
    // compared and stored.
    if (enabled_ == (enable != FALSE))
        return;
    enabled_ = enable != FALSE;
    Changed();
}

void CWnd::SetFocus() {}

int CWnd::MessageBox(const std::string& text, const std::string& caption, UINT type)
{
    return MessageBoxA(this, text.c_str(), caption.c_str(), type);
}

void CWnd::Changed()
{
    // A control marks the dialog it is bound to. A dialog has no dialog_ of its own and marks
    // itself; a control that is in no open dialog marks nothing.
    if (dialog_)
        dialog_->changed_ = true;
    else if (auto* dialog = dynamic_cast<CDialog*>(this))
        dialog->changed_ = true;
}

int CComboBox::InsertString(int index, const std::string& text)
{
    const int count = GetCount();
    if (index == -1)
        index = count;
    if (index < 0 || index > count)
        return CB_ERR;
    items_.insert(items_.begin() + index, text);
    // Keeps the same item selected after the insertion moved it. With item 1 current, inserting at
    // 0 or 1 makes it item 2, and inserting at 2 leaves it. No selection is -1, which is below
    // every valid index and stays.
    if (current_ >= index)
        ++current_;
    Changed();
    return index;
}

int CComboBox::AddString(const std::string& text)
{
    return InsertString(-1, text);
}

int CComboBox::GetCount() const
{
    return static_cast<int>(items_.size());
}

int CComboBox::SetCurSel(int index)
{
    const bool valid = index >= 0 && index < GetCount();
    // An invalid index clears both selection and text. This sets state without notifying the
    // dialog; OnCommand is called by the "select" command, so handlers can call SetCurSel without
    // triggering themselves.
    const int current = valid ? index : -1;
    const std::string text = valid ? items_[static_cast<size_t>(index)] : std::string();
    if (current != current_ || text != text_) {
        current_ = current;
        text_ = text;
        Changed();
    }
    return valid ? index : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    return current_;
}

std::string CComboBox::GetLBText(int index) const
{
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)] : std::string();
}

// A dialog while DoModal runs: it makes the controls, reads and carries out
// the commands, draws, and on leaving (also by an exception) closes the
// dialog so that no control stays bound to it.
struct CDialog::Running {
    CDialog& dialog;

    explicit Running(CDialog& opened) : dialog(opened)
    {
        // Resets what an earlier run may have left, so the same dialog object can be opened again.
        // ended_ must be false before OnInitDialog runs, because an EndDialog made there is
        // recognised by it.
        dialog.text_ = dialog.template_.caption;
        dialog.ended_ = false;
        dialog.result_ = 0;
        for (const ControlTemplate& control : dialog.template_.controls) {
            std::unique_ptr<CWnd> window;
            if (IsCombo(control.kind))
                window = std::make_unique<CComboBox>();
            else if (IsButton(control.kind))
                window = std::make_unique<CButton>();
            else if (control.kind == ControlKind::ReadOnlyEdit)
                window = std::make_unique<CEdit>();
            else
                window = std::make_unique<CStatic>();
            window->dialog_ = &dialog;
            window->id_ = control.id;
            window->kind_ = control.kind;
            window->text_ = control.text;
            // controls_ holds the order and the control in use, ownControls_ the ownership.
            // DDX_Control later replaces pointers in the first list only, so the control made here
            // stays alive until the dialog closes.
            dialog.controls_.push_back(window.get());
            dialog.ownControls_.push_back(std::move(window));
        }
    }

    ~Running()
    {
        // Runs before the owned controls are deleted, while the pointers are still valid. Bound
        // members live on with their texts and selection, so the program can read them after
        // DoModal, but they no longer point to the dialog.
        for (CWnd* control : dialog.controls_)
            control->dialog_ = nullptr;
        dialog.controls_.clear();
        dialog.ownControls_.clear();
        dialog.changed_ = false;
        dialog.ended_ = true;
    }

    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    int Run()
    {
        if (dialog.ended_)
            return dialog.result_;  // ended in OnInitDialog: never shown
        // Shows the state OnInitDialog left and clears the changed flag it may have set, so the
        // loop doesn't draw the same thing twice before the first read.
        Draw();
        std::string line;
        while (!dialog.ended_) {
            if (dialog.changed_)
                Draw();
            // The end of input goes through OnCancel, so an override still gets its chance to run
            // before the dialog is ended.
            if (!ReadCommand(line)) {
                dialog.OnCancel();
                // An OnCancel that keeps the dialog open would read the end again and again.
                if (!dialog.ended_)
                    dialog.EndDialog(IDCANCEL);
                break;
            }
            Carry(line);
        }
        return dialog.result_;
    }

    void Draw()
    {
        std::ostream& out = Output();
        out << '[' << dialog.text_ << "]\n";
        std::string buttons;  // a run of buttons shares a line
        for (const CWnd* control : dialog.controls_) {
            // Skipped before the button run is looked at, so a picture between two buttons doesn't
            // split their line.
            if (control->kind_ == ControlKind::Picture)
                continue;
            if (IsButton(control->kind_)) {
                buttons += buttons.empty() ? "<" : " <";
                buttons += Label(control->text_);
                buttons += control->enabled_ ? ">" : " (disabled)>";
                continue;
            }
            // A control of another kind ends the run, and the buttons gathered so far go out first
            // to keep the template order.
            if (!buttons.empty())
                out << buttons << '\n';
            buttons.clear();
            // DDX_Control accepts a member of a type that doesn't fit the template's kind, so both
            // are checked. A pair that doesn't fit is drawn as plain text.
            const auto* combo = dynamic_cast<const CComboBox*>(control);
            if (combo && IsCombo(control->kind_))
                DrawCombo(out, *combo);
            else
                WriteLines(out, control->text_);
        }
        if (!buttons.empty())
            out << buttons << '\n';
        out << '\n' << std::flush;
        dialog.changed_ = false;
    }

    static void DrawCombo(std::ostream& out, const CComboBox& combo)
    {
        for (size_t i = 0; i < combo.items_.size(); ++i)
            out << (static_cast<int>(i) == combo.current_ ? "  * " : "    ") << combo.items_[i] << '\n';
        // The test for a negative index must come first, as it guards the array access. A text
        // equal to the current item is already shown by the "*".
        const bool typedApart =
            combo.current_ < 0 || combo.text_ != combo.items_[static_cast<size_t>(combo.current_)];
        if (combo.kind_ == ControlKind::EditableCombo && !combo.text_.empty() && typedApart)
            out << "  text: " << combo.text_ << '\n';
    }

    static int ItemWithText(const CComboBox& combo, std::string_view text)
    {
        // The comparison is exact, including case and blanks, and the first of equal items wins.
        for (size_t i = 0; i < combo.items_.size(); ++i)
            if (combo.items_[i] == text)
                return static_cast<int>(i);
        return -1;
    }

    CComboBox* FirstCombo(bool editableOnly) const
    {
        for (CWnd* control : dialog.controls_) {
            const bool wanted = editableOnly ? control->kind_ == ControlKind::EditableCombo
                                             : IsCombo(control->kind_);
            if (auto* combo = dynamic_cast<CComboBox*>(control); combo && wanted)
                return combo;
        }
        return nullptr;
    }

    void Carry(const std::string& line)
    {
        std::string_view argument;
        // The verbs get the untrimmed line so that "type" keeps blanks in its text: "type  x"
        // enters " x". A blank before the verb makes the line a button name instead.
        if (SplitVerb(line, "select", argument))
            Select(argument);
        else if (SplitVerb(line, "type", argument))
            Type(argument);
        else
            Press(TrimBlanks(line));
    }

    void Select(std::string_view argument)
    {
        CComboBox* list = FirstCombo(false);
        if (!list)
            return Notice("There is no list here.");
        if (!list->enabled_)
            return Notice("The list is disabled.");
        // An argument of digits alone is taken as an index even when an item has that very text;
        // "-1" or "COM1:" is looked up as text.
        const bool isNumber =
            !argument.empty() && argument.find_first_not_of("0123456789") == std::string_view::npos;
        // Nine digits cannot overflow; longer numbers are past any list.
        const int index = !isNumber               ? ItemWithText(*list, argument)
                          : argument.size() <= 9 ? std::stoi(std::string(argument))
                                                 : -1;
        if (index < 0 || index >= list->GetCount())
            return Notice("No item " + Excerpt(argument) + " in the list.");
        // The selection is set first so that the handler sees the new item. The notification is
        // sent even when the item was already current.
        list->SetCurSel(index);
        dialog.OnCommand(list->id_, CBN_SELCHANGE);
    }

    void Type(std::string_view text)
    {
        CComboBox* combo = FirstCombo(true);
        if (!combo)
            return Notice("There is no text field here.");
        if (!combo->enabled_)
            return Notice("The text field is disabled.");
        // Typing an item's exact text also selects that item; other text leaves none selected. No
        // notification is sent, unlike "select".
        const int current = ItemWithText(*combo, text);
        if (combo->text_ != text || combo->current_ != current) {
            combo->text_ = std::string(text);
            combo->current_ = current;
            combo->Changed();
        }
    }

    CWnd* Button(int id) const
    {
        for (CWnd* control : dialog.controls_)
            if (IsButton(control->kind_) && control->id_ == id)
                return control;
        return nullptr;
    }

    void Press(std::string_view command)
    {
        CWnd* button = nullptr;
        // The first default button in template order is taken. Once it is set, the label search
        // below leaves it alone.
        if (command.empty()) {
            for (CWnd* control : dialog.controls_)
                if (!button && control->kind_ == ControlKind::DefaultButton)
                    button = control;
            if (!button)
                return Notice("There is no default button.");
        }
        for (CWnd* control : dialog.controls_)
            if (!button && IsButton(control->kind_) && EqualsIgnoringAsciiCase(command, Label(control->text_)))
                button = control;
        if (!button) {
            // Keywords come after labels, so a button labelled "Close" with an id of its own is
            // pressed rather than the one with IDCANCEL.
            const int named = KeywordButton(command);
            button = named != 0 ? Button(named) : nullptr;
            // Escape cancels a dialog that has no Cancel button.
            if (!button && named == IDCANCEL)
                return dialog.OnCancel();
            if (!button)
                return UnknownCommand(command);
        }
        // Checked after the button is found by whichever route, so an empty line or a keyword
        // cannot press a disabled button either.
        if (!button->enabled_)
            return Notice("The button \"" + Label(button->text_) + "\" is disabled.");
        // The id decides, not the label or the kind: a default button with another id goes to
        // OnCommand.
        if (button->id_ == IDOK)
            dialog.OnOK();
        else if (button->id_ == IDCANCEL)
            dialog.OnCancel();
        else
            dialog.OnCommand(button->id_, BN_CLICKED);
    }
};

CDialog::CDialog(DialogTemplate dialogTemplate) : template_(std::move(dialogTemplate))
{
    text_ = template_.caption;
}

CDialog::~CDialog() = default;

int CDialog::DoModal()
{
    // Must be made first: DoDataExchange and OnInitDialog need the controls it creates. As a local
    // it also closes the dialog on return or on an exception, after the result has been read.
    // OnInitDialog's return value is not used.
    Running running(*this);
    DoDataExchange();
    OnInitDialog();
    return running.Run();
}

void CDialog::EndDialog(int result)
{
    // Records the result without leaving the caller: the handler runs on, and the loop stops once
    // it has returned. A later call replaces the result.
    result_ = result;
    ended_ = true;
}

CWnd* CDialog::GetDlgItem(int id)
{
    // Several controls may share -1, so it identifies none of them.
    if (id == -1)
        return nullptr;
    for (CWnd* control : controls_)
        if (control->id_ == id)
            return control;
    return nullptr;
}

void CDialog::DDX_Control(int id, CWnd& control)
{
    // A reference to the list entry, so that the assignment below replaces the control in place
    // and keeps its position.
    for (CWnd*& slot : controls_) {
        if (id == -1 || slot->id_ != id)
            continue;
        control.dialog_ = this;
        control.id_ = slot->id_;
        control.kind_ = slot->kind_;
        control.text_ = slot->text_;
        control.enabled_ = slot->enabled_;
        // A combo box takes over the items and selection too; when the control made from the
        // template is no combo box, it starts empty with none selected.
        if (auto* combo = dynamic_cast<CComboBox*>(&control)) {
            const auto* made = dynamic_cast<const CComboBox*>(slot);
            combo->items_ = made ? made->items_ : std::vector<std::string>();
            combo->current_ = made ? made->current_ : -1;
        }
        slot = &control;
        return;
    }
    // Also reached for the id -1. Thrown from DoDataExchange, it leaves DoModal before anything is
    // drawn.
    throw std::logic_error("DDX_Control: the dialog has no control " + std::to_string(id));
}

// As MFC's finder: FindFile fetches the first entry ahead, and each
// FindNextFile makes the fetched entry current and fetches the one after.
BOOL CFileFind::FindFile(const std::string& pattern)
{
    // Ends an earlier search first, so its handle isn't lost when the finder is used again.
    Close();
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    find_ = find;
    // Up to and with the last "/", so a pattern in "/" keeps its folder.
    const size_t slash = pattern.rfind('/');
    folder_ = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    currentName_.clear();
    currentAttributes_ = 0;
    nextName_ = std::move(found.cFileName);
    nextAttributes_ = found.dwFileAttributes;
    haveNext_ = true;
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    // With entries a and b, the first call makes a current and returns TRUE, the second makes b
    // current and returns FALSE. A caller must therefore handle the current entry before it stops
    // on FALSE. A third call changes nothing.
    if (!find_ || !haveNext_)
        return FALSE;
    currentName_ = std::move(nextName_);
    currentAttributes_ = nextAttributes_;
    WIN32_FIND_DATAA found;
    haveNext_ = FindNextFileA(find_, &found) != FALSE;
    // The old name was moved from above, so it is given a definite value in both cases.
    nextName_ = haveNext_ ? std::move(found.cFileName) : std::string();
    nextAttributes_ = haveNext_ ? found.dwFileAttributes : 0;
    return haveNext_ ? TRUE : FALSE;
}

BOOL CFileFind::IsDots() const
{
    return currentName_ == "." || currentName_ == ".." ? TRUE : FALSE;
}

BOOL CFileFind::IsDirectory() const
{
    return (currentAttributes_ & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TRUE : FALSE;
}

std::string CFileFind::GetFileName() const
{
    return currentName_;
}

std::string CFileFind::GetFilePath() const
{
    return JoinPath(folder_, currentName_);
}

void CFileFind::Close()
{
    // Can be called repeatedly, as the handle is cleared after it is closed. The current name and
    // attributes stay readable.
    if (find_)
        FindClose(find_);
    find_ = nullptr;
    haveNext_ = false;
}

}  // namespace winsim
