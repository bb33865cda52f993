// The dialogs of the simulated Windows as text: a test dialog and message
// boxes driven by scripts of commands, their transcripts read line by line.
#include "platform/winsim/Dialogs.h"
#include "platform/winsim/WinsimRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace winsim;

using Lines = std::vector<std::string>;

// A line end at the very end of the text adds no line, but an empty line before it counts: "a\n\n"
// gives "a" and "". That is why expected drawings end in an empty string.
Lines SplitLines(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

Lines Join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Commands from a script and the transcript of what was drawn, while it lives.
class Script {
public:
    explicit Script(std::string commands) : in_(std::move(commands)) {}
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    Lines Transcript() const { return SplitLines(out_.str()); }

private:
    std::istringstream in_;
    std::ostringstream out_;
    // Declared last, because it holds the addresses of the two streams above: it is set up after
    // them and torn down before them. For the same reason a Script can't be copied.
    winsimtest::ScopedDialogStreams streams_{&in_, &out_};
};

// The recorded calls spell these numbers out: "OnCommand 11 1" is about the language list and
// "OnCommand 14 0" about the Apply button.
constexpr int kLabel = 10, kLanguage = 11, kPort = 12, kInfo = 13, kApply = 14;

// The order matters, since controls are drawn in the order of the template and "select" works on
// the first combo box, the language list. The picture leaves no line in the drawing, and the
// ampersands of the labels are not shown.
DialogTemplate TestTemplate()
{
    return {"Test dialog",
            {
                {kLabel, ControlKind::Static, "Label:"},
                {-1, ControlKind::Picture, "bitmap 156"},
                {kLanguage, ControlKind::EditableCombo, ""},
                {kPort, ControlKind::ListCombo, ""},
                {kInfo, ControlKind::ReadOnlyEdit, ""},
                {IDOK, ControlKind::DefaultButton, "OK"},
                {IDCANCEL, ControlKind::Button, "&Cancel"},
                {kApply, ControlKind::Button, "&Apply"},
            }};
}

// Records its handlers' calls; a test may replace what a handler does.
class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(TestTemplate()) {}

    CStatic label;
    CComboBox language, port;
    CEdit info;
    CButton ok, cancel;
    Lines calls;
    // An empty function leaves the usual behaviour in place. A replacement for onOK or onCancel
    // takes over completely, so the dialog closes only if it calls EndDialog itself or the input
    // ends.
    std::function<void(TestDialog&)> onInit, onOK, onCancel, onApply;

protected:
    // Ties the members to the controls of the template by id. Apply has no member, so tests reach
    // it through GetDlgItem.
    void DoDataExchange() override
    {
        DDX_Control(kLabel, label);
        DDX_Control(kLanguage, language);
        DDX_Control(kPort, port);
        DDX_Control(kInfo, info);
        DDX_Control(IDOK, ok);
        DDX_Control(IDCANCEL, cancel);
    }
    // Runs on every opening, after the members are bound. Items have to be added before one is
    // selected, because SetCurSel refuses an index that has no item.
    BOOL OnInitDialog() override
    {
        for (const char* name : {"English", "Deutsch", "Español"})
            language.AddString(name);
        language.SetCurSel(0);
        port.AddString("COM1:");
        port.AddString("LPT1:");
        port.SetCurSel(0);
        info.SetWindowText("Info");
        // Comes last so that a test can change the finished controls before the first drawing.
        if (onInit)
            onInit(*this);
        return TRUE;
    }
    void OnOK() override
    {
        // The call is noted before the handler runs, so the record stays complete even when the
        // handler throws.
        calls.push_back("OnOK");
        onOK ? onOK(*this) : CDialog::OnOK();
    }
    void OnCancel() override
    {
        calls.push_back("OnCancel");
        onCancel ? onCancel(*this) : CDialog::OnCancel();
    }
    // Apply and list selections end up here, while OK and Cancel have handlers of their own. The
    // code is 0 for a pressed button and 1 for a changed selection.
    void OnCommand(int id, int code) override
    {
        calls.push_back("OnCommand " + std::to_string(id) + " " + std::to_string(code));
        if (id == kApply && onApply)
            onApply(*this);
    }
};

// Ten lines, with the row of buttons at index 8. Several tests change or read that index, and skip
// the whole drawing with begin() + 10, so a new control means adjusting those numbers.
const Lines kOpening = {
    "[Test dialog]", "Label:", "  * English", "    Deutsch", "    Español", "  * COM1:",
    "    LPT1:",      "Info",   "<OK> <Cancel> <Apply>", "",
};

struct DialogRun {
    int result;
    Lines transcript;
};

// The script is in place only for this one dialog. The transcript is taken out before the earlier
// streams return.
DialogRun RunDialog(TestDialog& dialog, const std::string& commands)
{
    Script script(commands);
    const int result = dialog.DoModal();
    return {result, script.Transcript()};
}

TEST(DialogsTest, DrawsOnOpeningAndOkRunsOnOK)
{
    TestDialog dialog;
    const DialogRun run = RunDialog(dialog, "ok\n");
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.transcript, kOpening);
    EXPECT_EQ(dialog.calls, Lines({"OnOK"}));
}

TEST(DialogsTest, ButtonCommandsReachTheirHandlers)
{
    struct Case {
        const char* commands;
        int result;
        Lines calls;
        // How many lines are expected after the opening drawing; each refused command gives one.
        size_t notices;
    };
    // Case and surrounding blanks don't matter, and an empty line presses the default button. The
    // ampersand is no part of a button's name, so "&Cancel" is unknown. Where the commands run out
    // before the dialog is closed, as after "okay", the end of the input cancels.
    const Case cases[] = {
        {"OK\n", IDOK, {"OnOK"}, 0},
        {"  Ok \r\n", IDOK, {"OnOK"}, 0},
        {"ok", IDOK, {"OnOK"}, 0},  // last line without its line end
        {"\n", IDOK, {"OnOK"}, 0},  // the default button
        {" \t\r\n", IDOK, {"OnOK"}, 0},
        {"cancel\n", IDCANCEL, {"OnCancel"}, 0},
        {"close\n", IDCANCEL, {"OnCancel"}, 0},
        {"CANCEL\n", IDCANCEL, {"OnCancel"}, 0},
        {"apply\nok\n", IDOK, {"OnCommand 14 0", "OnOK"}, 0},
        {"", IDCANCEL, {"OnCancel"}, 0},  // end of input is Escape
        {"apply\n", IDCANCEL, {"OnCommand 14 0", "OnCancel"}, 0},
        {"&Cancel\nok\n", IDOK, {"OnOK"}, 1},
        {"yes\nno\nhelp\nok\n", IDOK, {"OnOK"}, 3},
        {"okay\n", IDCANCEL, {"OnCancel"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        TestDialog dialog;
        const DialogRun run = RunDialog(dialog, c.commands);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(dialog.calls, c.calls);
        // The sum also proves that nothing was drawn a second time: a redraw would add ten lines.
        // Apply without a replaced handler changes nothing and so causes none.
        EXPECT_EQ(run.transcript.size(), kOpening.size() + c.notices);
    }
}

TEST(DialogsTest, UnknownCommandGivesANoticeAndReadsAgain)
{
    TestDialog dialog;
    const DialogRun run = RunDialog(dialog, "help\nok\n");
    EXPECT_EQ(run.transcript, Join({kOpening, {"Unknown command \"help\"."}}));
    EXPECT_EQ(dialog.calls, Lines({"OnOK"}));
}

TEST(DialogsTest, SelectChangesTheListAndNotifies)
{
    TestDialog dialog;
    const DialogRun run = RunDialog(dialog, "select 1\nok\n");
    // The changed selection makes the dialog draw itself once more before it reads "ok". Only the
    // star has moved.
    const Lines redrawn = {
        "[Test dialog]", "Label:", "    English", "  * Deutsch", "    Español", "  * COM1:",
        "    LPT1:",      "Info",   "<OK> <Cancel> <Apply>", "",
    };
    EXPECT_EQ(run.transcript, Join({kOpening, redrawn}));
    EXPECT_EQ(dialog.calls, Lines({"OnCommand 11 1", "OnOK"}));
    EXPECT_EQ(dialog.language.GetCurSel(), 1);
    EXPECT_EQ(dialog.language.GetWindowText(), "Deutsch");
}

TEST(DialogsTest, SelectByIndexOrTextElseANotice)
{
    struct Case {
        std::string commands;
        int current;
        std::string notice;  // "" for none
    };
    // A number counts from 0 and any other text has to match an item exactly, so "english" fails
    // although the command word itself may be in capitals. The number with twenty digits doesn't
    // fit in 64 bits and must end in a notice instead of wrapping round to a valid index. "select"
    // with a blank asks for an item without a name; without the blank it is no command at all.
    const Case cases[] = {
        {"select 2\nok\n", 2, ""},
        {"select Español\nok\n", 2, ""},
        {"SELECT 0\nok\n", 0, ""},
        {"select 3\nok\n", 0, "No item \"3\" in the list."},
        {"select 99999999999999999999\nok\n", 0, "No item \"99999999999999999999\" in the list."},
        {"select -1\nok\n", 0, "No item \"-1\" in the list."},
        {"select english\nok\n", 0, "No item \"english\" in the list."},
        {"select Klingon\nok\n", 0, "No item \"Klingon\" in the list."},
        {"select \nok\n", 0, "No item \"\" in the list."},
        {"select\nok\n", 0, "Unknown command \"select\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        TestDialog dialog;
        const DialogRun run = RunDialog(dialog, c.commands);
        EXPECT_EQ(dialog.language.GetCurSel(), c.current);
        EXPECT_EQ(dialog.language.GetWindowText(), dialog.language.GetLBText(c.current));
        EXPECT_EQ(dialog.port.GetCurSel(), 0);  // the list is the first combo box
        if (c.notice.empty()) {
            // The notification is sent even when the selected item was already the current one, as
            // with "SELECT 0".
            EXPECT_EQ(dialog.calls, Lines({"OnCommand 11 1", "OnOK"}));
        } else {
            // A refused selection adds only its notice: no redraw and no notification.
            EXPECT_EQ(run.transcript, Join({kOpening, {c.notice}}));
            EXPECT_EQ(dialog.calls, Lines({"OnOK"}));
        }
    }
}

TEST(DialogsTest, TypeSetsTheEditTextAndTheMatchingItem)
{
    TestDialog dialog;
    const DialogRun run = RunDialog(dialog, "type Klingon\nok\n");
    // Text that matches no item gets a line of its own below the list, and no item carries the
    // star.
    const Lines typed = {
        "[Test dialog]", "Label:", "    English", "    Deutsch", "    Español", "  text: Klingon",
        "  * COM1:",      "    LPT1:", "Info", "<OK> <Cancel> <Apply>", "",
    };
    EXPECT_EQ(run.transcript, Join({kOpening, typed}));
    EXPECT_EQ(dialog.language.GetCurSel(), -1);
    EXPECT_EQ(dialog.language.GetWindowText(), "Klingon");
    EXPECT_EQ(dialog.calls, Lines({"OnOK"}));  // typing sends no notification

    TestDialog again;
    // Typing the text of an item makes that item current again, so the -1 left by the first
    // command becomes 1.
    RunDialog(again, "type Klingon\ntype Deutsch\nok\n");
    EXPECT_EQ(again.language.GetCurSel(), 1);
    EXPECT_EQ(again.language.GetWindowText(), "Deutsch");
}

// The shape of setup's install dialog: the list is a drop-down list and
// nothing takes typing.
class PortDialog : public CDialog {
public:
    // The template has no Cancel button and no field for typing, which two tests depend on. The
    // static text is not bound to a member but is drawn all the same.
    PortDialog()
        : CDialog({"Port dialog",
                   {{1023, ControlKind::Static, "Choose port:"},
                    {1020, ControlKind::ListCombo, ""},
                    {IDOK, ControlKind::DefaultButton, "OK"}}})
    {
    }
    CComboBox ports;

protected:
    void DoDataExchange() override { DDX_Control(1020, ports); }
    BOOL OnInitDialog() override
    {
        ports.AddString("COM1:");
        ports.AddString("FILE:");
        ports.SetCurSel(0);
        return TRUE;
    }
};

TEST(DialogsTest, SelectInADropDownListAndTypeRefused)
{
    PortDialog dialog;
    // The last line is empty and presses the default button, which closes the dialog. The refused
    // "type" before it draws nothing, so only the selection causes a redraw.
    Script script("type COM3:\nselect FILE:\n\n");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const Lines opening = {"[Port dialog]", "Choose port:", "  * COM1:", "    FILE:", "<OK>", ""};
    const Lines selected = {"[Port dialog]", "Choose port:", "    COM1:", "  * FILE:", "<OK>", ""};
    EXPECT_EQ(script.Transcript(), Join({opening, {"There is no text field here."}, selected}));
    EXPECT_EQ(dialog.ports.GetWindowText(), "FILE:");
}

TEST(DialogsTest, DisabledControlsRefuseCommands)
{
    TestDialog closed;
    closed.onInit = [](TestDialog& d) {
        d.cancel.SetWindowText("Schließen");
        d.cancel.EnableWindow(FALSE);
    };
    // Each of the three words leads to the same button: the first two because it is the cancel
    // button, the third by its new label. All are refused with that label in the notice.
    DialogRun run = RunDialog(closed, "cancel\nclose\nSchließen\n");
    const std::string refused = "The button \"Schließen\" is disabled.";
    Lines opening = kOpening;
    opening[8] = "<OK> <Schließen (disabled)> <Apply>";
    EXPECT_EQ(run.transcript, Join({opening, {refused, refused, refused}}));
    // The end of input still cancels, so nothing hangs.
    EXPECT_EQ(run.result, IDCANCEL);
    // The one call comes from the end of the input, which reaches OnCancel although the button is
    // disabled.
    EXPECT_EQ(closed.calls, Lines({"OnCancel"}));

    TestDialog noDefault;
    noDefault.onInit = [](TestDialog& d) { d.ok.EnableWindow(FALSE); };
    // The empty line goes to the default button and is refused just like the "ok" after it.
    run = RunDialog(noDefault, "\nok\ncancel\n");
    EXPECT_EQ(run.transcript[8], "<OK (disabled)> <Cancel> <Apply>");
    EXPECT_EQ(Lines(run.transcript.begin() + 10, run.transcript.end()),
              Lines({"The button \"OK\" is disabled.", "The button \"OK\" is disabled."}));
    EXPECT_EQ(noDefault.calls, Lines({"OnCancel"}));

    TestDialog lists;
    lists.onInit = [](TestDialog& d) { d.language.EnableWindow(FALSE); };
    run = RunDialog(lists, "select 1\ntype Deutsch\nok\n");
    // Skips the ten lines of the opening drawing, so only the notices are compared.
    EXPECT_EQ(Lines(run.transcript.begin() + 10, run.transcript.end()),
              Lines({"The list is disabled.", "The text field is disabled."}));
    EXPECT_EQ(lists.language.GetCurSel(), 0);
}

TEST(DialogsTest, TheCancelButtonAnswersToCancelAndCloseWhateverItsLabel)
{
    for (const char* label : {"&Cancel", "&Close", "Schließen"}) {
        // The capitals of "SCHLIEßEN" differ from the label in ASCII letters only; the ß is the
        // same in both.
        for (const std::string command : {"cancel", "close", "CLOSE", "SCHLIEßEN"}) {
            SCOPED_TRACE(std::string(label) + " / " + command);
            TestDialog dialog;
            dialog.onInit = [label](TestDialog& d) { d.cancel.SetWindowText(label); };
            const bool byLabel = command == "SCHLIEßEN";
            // "cancel" and "close" work under every label, the German word only under its own.
            // Where it isn't known, the dialog stays open and the "ok" that follows closes it,
            // hence IDOK.
            const bool answers = !byLabel || std::string(label) == "Schließen";
            const DialogRun run = RunDialog(dialog, command + "\nok\n");
            EXPECT_EQ(run.result, answers ? IDCANCEL : IDOK);
        }
    }
}

TEST(DialogsTest, CancelWithoutACancelButtonCancels)
{
    PortDialog dialog;
    Script script("close\n");
    // No control has the id IDCANCEL here, and the command still ends the dialog with that result.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(DialogsTest, RedrawsBeforeAReadOnlyAfterAChange)
{
    TestDialog dialog;
    // Four changes in a single handler, yet they lead to one redraw, because drawing waits until
    // the next command is about to be read.
    dialog.onApply = [](TestDialog& d) {
        d.SetWindowText("Applied dialog");
        d.info.SetWindowText("Applied\r\nsecond line\n");
        d.port.EnableWindow(FALSE);  // not drawn
        d.GetDlgItem(kApply)->EnableWindow(FALSE);
    };
    const DialogRun run = RunDialog(dialog, "bogus\napply\nselect 0\nok\n");
    // The text with its two kinds of line end becomes two lines, and the line end at its very end
    // adds no empty third.
    const Lines applied = {
        "[Applied dialog]", "Label:",   "  * English", "    Deutsch", "    Español", "  * COM1:",
        "    LPT1:",      "Applied",     "second line", "<OK> <Cancel> <Apply (disabled)>", "",
    };
    // The notice draws nothing again; selecting the current item changes nothing.
    EXPECT_EQ(run.transcript, Join({kOpening, {"Unknown command \"bogus\"."}, applied}));
    EXPECT_EQ(dialog.calls, Lines({"OnCommand 14 0", "OnCommand 11 1", "OnOK"}));
}

TEST(DialogsTest, ComboBoxItemsAndSelection)
{
    // A combo box keeps its items and its selection by itself, so it can be checked without a
    // dialog.
    CComboBox box;  // bound to no dialog
    EXPECT_EQ(box.AddString("b"), 0);
    EXPECT_EQ(box.SetCurSel(0), 0);
    EXPECT_EQ(box.InsertString(0, "a"), 0);
    // Putting "a" in front moves "b" from index 0 to 1, and the selection follows it there.
    EXPECT_EQ(box.GetCurSel(), 1);  // the current item moves with its text
    // An index of -1 appends. The list is then a, b, d, and "c" put in at 2 makes it a, b, c, d.
    EXPECT_EQ(box.InsertString(-1, "d"), 2);
    EXPECT_EQ(box.InsertString(2, "c"), 2);
    // Neither 5, past the end of four items, nor a negative index other than -1 is accepted, and
    // the list stays as it was.
    EXPECT_EQ(box.InsertString(5, "x"), CB_ERR);
    EXPECT_EQ(box.InsertString(-2, "x"), CB_ERR);
    EXPECT_EQ(box.GetCount(), 4);
    EXPECT_EQ(box.GetLBText(2), "c");
    EXPECT_EQ(box.GetLBText(4), "");
    EXPECT_EQ(box.GetLBText(-1), "");
    EXPECT_EQ(box.GetWindowText(), "b");
    EXPECT_EQ(box.SetCurSel(3), 3);
    EXPECT_EQ(box.GetWindowText(), "d");
    // A refused index doesn't keep the old selection: afterwards nothing is current and the text
    // is empty.
    EXPECT_EQ(box.SetCurSel(4), CB_ERR);
    EXPECT_EQ(box.GetCurSel(), -1);
    EXPECT_EQ(box.GetWindowText(), "");
}

// Binds a member to a control the template lacks.
class MisboundDialog : public CDialog {
public:
    MisboundDialog() : CDialog({"Misbound", {{IDOK, ControlKind::DefaultButton, "OK"}}}) {}
    CButton missing;

protected:
    void DoDataExchange() override { DDX_Control(99, missing); }
};

TEST(DialogsTest, BindingAControlTheTemplateLacksFailsWithTheDialogClosed)
{
    MisboundDialog dialog;
    Script script("ok\n");
    EXPECT_THROW(dialog.DoModal(), std::logic_error);
    // The template does have an OK button, so a null here means that the controls are gone and the
    // dialog is closed again.
    EXPECT_EQ(dialog.GetDlgItem(IDOK), nullptr);
    // The binding fails before the first drawing, so nothing has been written.
    EXPECT_TRUE(script.Transcript().empty());
}

// Accepts at most 100 bytes, all from the blank to the tilde. Where char is signed, bytes from
// 0x80 up are negative and fail the first comparison; where it is unsigned they fail the second.
bool IsShortAndPrintable(const std::string& line)
{
    if (line.size() > 100)
        return false;
    for (const char c : line)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

TEST(DialogsTest, HostileLinesGiveOneShortPrintableNotice)
{
    const std::string megabyte(1 << 20, 'x');
    // The two strings with a zero byte are given with their lengths, since a plain literal would
    // be cut off at that byte. The third line begins and ends with a digit but is no number.
    const std::string lines[] = {
        megabyte,
        "select " + megabyte,
        "select 1" + megabyte.substr(0, 1000) + "1",
        "\x80\xff\xfe\xc3\xa9",
        "select \x80\xff",
        std::string("o\0k", 3),
        std::string("select \0", 8),
        "\x1b[2J\x07",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 20));
        TestDialog dialog;
        // The line end is CR LF, and the CR must not appear in the notice. The "ok" afterwards
        // shows that the dialog goes on reading at the right place.
        const DialogRun run = RunDialog(dialog, line + "\r\nok\n");
        EXPECT_EQ(run.result, IDOK);
        EXPECT_EQ(dialog.calls, Lines({"OnOK"}));
        // One notice for each line, however long it is: a line read in pieces would give several.
        ASSERT_EQ(run.transcript.size(), kOpening.size() + 1);
        EXPECT_TRUE(IsShortAndPrintable(run.transcript.back())) << run.transcript.back();
    }
    TestDialog dialog;
    const DialogRun run = RunDialog(dialog, "select \x80\xff\n");
    // Bytes that can't be printed are written as a backslash, an x and two capital hex digits.
    EXPECT_EQ(run.transcript.back(), "No item \"\\x80\\xFF\" in the list.");
}

TEST(DialogsTest, EndOfInputClosesEvenWhenOnCancelKeepsTheDialogOpen)
{
    TestDialog dialog;
    // Does nothing, so the "cancel" command leaves the dialog open.
    dialog.onCancel = [](TestDialog&) {};
    const DialogRun run = RunDialog(dialog, "cancel\n");
    EXPECT_EQ(run.result, IDCANCEL);
    // The first call is the command, the second the end of the input. As that one doesn't close
    // the dialog either, DoModal ends by itself with IDCANCEL.
    EXPECT_EQ(dialog.calls, Lines({"OnCancel", "OnCancel"}));
}

TEST(DialogsTest, BoxesAndDialogsNestInHandlers)
{
    TestDialog dialog;
    // Replaces the usual OK: the dialog closes only after a yes, and any other answer leaves it
    // open.
    dialog.onOK = [](TestDialog& d) {
        if (d.MessageBox("Really?", "Question", MB_YESNO | MB_ICONQUESTION) == IDYES)
            d.EndDialog(IDOK);
    };
    int innerResult = 0;
    Lines innerCalls;
    // The inner dialog reads from the same script, so the commands after "apply" are its own until
    // its "ok". Its result and calls are copied out because it ends with the handler.
    dialog.onApply = [&](TestDialog&) {
        TestDialog inner;
        innerResult = inner.DoModal();
        innerCalls = inner.calls;
    };
    // "select 2" and the first "ok" go to the inner dialog. The second "ok" opens the box, which
    // "no" closes; the third opens it again, and "yes" ends the outer dialog.
    const DialogRun run = RunDialog(dialog, "apply\nselect 2\nok\nok\nno\nok\nyes\n");
    const Lines box = {"[Question] question", "Really?", "<Yes> <No>", ""};
    Lines innerSelected = kOpening;
    innerSelected[2] = "    English";
    innerSelected[4] = "  * Español";
    // The outer dialog isn't drawn again after the inner one or after a box, since none of its own
    // controls has changed.
    EXPECT_EQ(run.transcript, Join({kOpening, kOpening, innerSelected, box, box}));
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(innerResult, IDOK);
    EXPECT_EQ(innerCalls, Lines({"OnCommand 11 1", "OnOK"}));
    EXPECT_EQ(dialog.calls, Lines({"OnCommand 14 0", "OnOK", "OnOK"}));
}

// A type of its own, so that the checks can't be met by some other exception.
struct Thrown {};

TEST(DialogsTest, AnExceptionLeavesDoModalWithTheDialogClosed)
{
    TestDialog dialog;
    dialog.onOK = [](TestDialog&) { throw Thrown{}; };
    {
        Script script("ok\n");
        EXPECT_THROW(dialog.DoModal(), Thrown);
    }
    EXPECT_EQ(dialog.GetDlgItem(IDOK), nullptr);
    // The member outlives the binding. Setting its text now must not reach for a control that is
    // gone.
    dialog.info.SetWindowText("after");  // bound to nothing any more

    // Opened again, it starts afresh: the lists are filled once.
    dialog.onOK = nullptr;
    const DialogRun run = RunDialog(dialog, "ok\n");
    EXPECT_EQ(run.transcript, kOpening);
    EXPECT_EQ(run.result, IDOK);

    // Through an outer dialog whose handler ran the inner one.
    TestDialog outer;
    // Only compared with null, to prove that the handler ran. It must not be followed, as the
    // inner dialog is gone by then.
    TestDialog* innerSeen = nullptr;
    outer.onApply = [&](TestDialog&) {
        TestDialog inner;
        innerSeen = &inner;
        inner.onOK = [](TestDialog&) { throw Thrown{}; };
        inner.DoModal();
    };
    {
        Script script("apply\nok\n");
        EXPECT_THROW(outer.DoModal(), Thrown);
    }
    EXPECT_NE(innerSeen, nullptr);
    EXPECT_EQ(outer.GetDlgItem(kApply), nullptr);
    // "ok" was read by the inner dialog, so the outer one has the Apply call on record and no
    // OnOK.
    EXPECT_EQ(outer.calls, Lines({"OnCommand 14 0"}));
}

TEST(DialogsTest, MessageBoxAnswersByTypeAndAtEndOfInput)
{
    struct Case {
        UINT type;
        const char* commands;
        int answer;
        size_t notices;
    };
    // At the end of the input a box gives its most cautious answer: cancel where it has that
    // button, else no, else OK. MB_DEFBUTTON2 only changes what an empty line means, and has no
    // effect on a box with one button. "cancel" is not known to a yes/no box, so it earns a notice
    // before the end of the input answers no.
    const Case cases[] = {
        {MB_OK, "", IDOK, 0},
        {MB_OK, "\n", IDOK, 0},
        {MB_OK, "ok\n", IDOK, 0},
        {MB_OK, "cancel\nno\n", IDOK, 2},
        {MB_OKCANCEL, "", IDCANCEL, 0},
        {MB_OKCANCEL, "\n", IDOK, 0},
        {MB_OKCANCEL, "close\n", IDCANCEL, 0},
        {MB_OKCANCEL | MB_DEFBUTTON2, "\n", IDCANCEL, 0},
        {MB_YESNO, "", IDNO, 0},
        {MB_YESNO, "\n", IDYES, 0},
        {MB_YESNO | MB_DEFBUTTON2, "\r\n", IDNO, 0},
        {MB_YESNO, "maybe\nYES\n", IDYES, 1},
        {MB_YESNO, "cancel\n", IDNO, 1},
        {MB_YESNOCANCEL, "", IDCANCEL, 0},
        {MB_YESNOCANCEL, "No\n", IDNO, 0},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "\n", IDNO, 0},
        {MB_OK | MB_DEFBUTTON2, "\n", IDOK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.commands);
        Script script(c.commands);
        EXPECT_EQ(MessageBoxA(nullptr, "Text", "Caption", c.type), c.answer);
        // The box itself takes four lines: caption, text, buttons and an empty one.
        EXPECT_EQ(script.Transcript().size(), 4 + c.notices);
    }
}

TEST(DialogsTest, MessageBoxDrawing)
{
    struct Case {
        const char* text;
        const char* caption;
        UINT type;
        Lines drawing;
    };
    // The icon appears as a word after the caption, and MB_TASKMODAL leaves no trace. Line breaks
    // in the text are kept, and so is a blank before one. An empty or null text gets no line at
    // all, and a null caption becomes "Error".
    const Case cases[] = {
        {"Keltoline printer driver is already installed. \nPlease run 'Start / Programs / Keltoline / "
         "Uninstall' before installing once more.",
         "Keltoline installation",
         MB_ICONWARNING,
         {"[Keltoline installation] warning", "Keltoline printer driver is already installed. ",
          "Please run 'Start / Programs / Keltoline / Uninstall' before installing once more.", "<OK>", ""}},
        {"Restart now?", "System Settings Change", MB_YESNO | MB_ICONQUESTION,
         {"[System Settings Change] question", "Restart now?", "<Yes> <No>", ""}},
        {"x", "Plain", MB_YESNOCANCEL, {"[Plain]", "x", "<Yes> <No> <Cancel>", ""}},
        {"", "Failed", MB_OKCANCEL | MB_ICONERROR, {"[Failed] error", "<OK> <Cancel>", ""}},
        {"done", "Info", MB_ICONINFORMATION | MB_TASKMODAL, {"[Info] information", "done", "<OK>", ""}},
        {nullptr, nullptr, MB_OK, {"[Error]", "<OK>", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing[0]);
        Script script("\n");
        MessageBoxA(nullptr, c.text, c.caption, c.type);
        EXPECT_EQ(script.Transcript(), c.drawing);
    }
}

TEST(DialogsTest, MessageBoxKeepsTheLastError)
{
    // The default button, the end of the input and two refused commands: three ways through the
    // box, none of which may change the error.
    for (const char* commands : {"\n", "", "bogus\nno\n"}) {
        Script script(commands);
        SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
        MessageBoxA(nullptr, "Text", "Caption", MB_YESNO);
        EXPECT_EQ(GetLastError(), ERROR_PRINTER_ALREADY_EXISTS);
    }
    // The error is kept beyond this test, so it is put back to success.
    SetLastError(ERROR_SUCCESS);
}

// Standard input replaced by a file, a pipe or a pseudo-terminal that holds
// the given input; restored at the end.
class StandardInput {
public:
    enum Kind { File, Pipe, Terminal };

    // The first dup keeps the real standard input open under another number for the destructor to
    // restore.
    StandardInput(Kind kind, const std::string& input) : saved_(dup(STDIN_FILENO))
    {
        int reader = -1;
        if (kind == File) {
            char name[] = "/tmp/dialogs-input-XXXXXX";
            reader = mkstemp(name);
            // The name is removed at once, but the file lives on while it is open. Nothing is left
            // in the folder, however the test ends.
            unlink(name);
            EXPECT_EQ(write(reader, input.data(), input.size()), static_cast<ssize_t>(input.size()));
            // Writing has moved the offset to the end; without going back the reader would find no
            // input.
            lseek(reader, 0, SEEK_SET);
        } else if (kind == Pipe) {
            int ends[2];
            EXPECT_EQ(pipe(ends), 0);
            reader = ends[0];
            // A large input fills the pipe; it is written while being read.
            writer_ = std::thread([input, end = ends[1]] {
                for (size_t done = 0; done < input.size();) {
                    // A write may take only part of the data, so the loop counts what is done and
                    // goes on from there.
                    const ssize_t n = write(end, input.data() + done, input.size() - done);
                    if (n <= 0)
                        break;
                    done += static_cast<size_t>(n);
                }
                // The reader sees the end of the input only when the writing end is closed.
                close(end);
            });
        } else {
            terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(terminal_, 0);
            EXPECT_EQ(grantpt(terminal_), 0);
            EXPECT_EQ(unlockpt(terminal_), 0);
            reader = open(ptsname(terminal_), O_RDWR | O_NOCTTY);
            termios mode{};
            EXPECT_EQ(tcgetattr(reader, &mode), 0);
            // With echo on, the terminal would send the input back to the side it came from.
            mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);  // the CR of a CR LF reaches the reader
            // In line mode a read gives at most one line, as from a person typing.
            mode.c_lflag |= ICANON;
            EXPECT_EQ(tcsetattr(reader, TCSANOW, &mode), 0);
            EXPECT_EQ(write(terminal_, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        }
        dup2(reader, STDIN_FILENO);
        // Standard input is now a second handle on the same source, so this one is no longer
        // needed. Left open, it would keep the pipe's reading end alive after the destructor has
        // put the old input back.
        close(reader);
    }
    ~StandardInput()
    {
        // Standard input is restored before the join. A writer held up by a full pipe that no one
        // reads any more would otherwise keep the join waiting.
        dup2(saved_, STDIN_FILENO);
        close(saved_);
        if (writer_.joinable())
            writer_.join();
        if (terminal_ >= 0)
            close(terminal_);
    }
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    // What the next read of standard input gives, as a program started now would read it.
    static std::string NextRead()
    {
        char block[256];
        const ssize_t n = read(STDIN_FILENO, block, sizeof block);
        return n > 0 ? std::string(block, static_cast<size_t>(n)) : std::string();
    }

private:
    int saved_;
    int terminal_ = -1;
    std::thread writer_;
};

TEST(DialogsTest, StandardInputIsReadNoFurtherThanTheCommand)
{
    const std::string megabyte(1 << 20, '\xe9');
    for (const StandardInput::Kind kind : {StandardInput::File, StandardInput::Pipe, StandardInput::Terminal}) {
        SCOPED_TRACE(kind);
        const bool terminal = kind == StandardInput::Terminal;
        // A terminal's line is at most 4 kB long.
        const std::string longLine = terminal ? std::string(1000, '\xe9') : megabyte;
        // Two unknown commands, the answer, and a line that has to remain. The CR of the second
        // and third lines must not count as part of the command.
        StandardInput input(kind, longLine + "\nmaybe\r\nyes\r\nrest of input\n");
        std::ostringstream out;
        int answer = 0;
        {
            // The null for the input leaves the commands to come from the real standard input,
            // while the output is still captured.
            const winsimtest::ScopedDialogStreams streams(nullptr, &out);
            answer = MessageBoxA(nullptr, "Text", "Caption", MB_YESNO);
        }
        EXPECT_EQ(answer, IDYES);
        // If the box read ahead in blocks, the last line would already be gone here and a program
        // started next would miss it.
        EXPECT_EQ(StandardInput::NextRead(), "rest of input\n");

        std::string excerpt;
        // The notice quotes the first 40 bytes of the long line, each written out as four
        // characters, and then shows dots for the rest.
        for (int i = 0; i < 40; ++i)
            excerpt += "\\xE9";
        const std::string prompt = terminal ? "> " : "";
        Lines expected = {"[Caption]", "Text", "<Yes> <No>", "",
                          prompt + "Unknown command \"" + excerpt + "...\".",
                          prompt + "Unknown command \"maybe\"."};
        // The prompt is written before each of the three reads, but the answer produces no output,
        // so the last prompt stands alone.
        if (terminal)
            expected.push_back(prompt);  // before the line that answers
        EXPECT_EQ(SplitLines(out.str()), expected);
    }
}

struct FoundEntry {
    std::string name, path;
    bool dots, directory, more;
    bool operator==(const FoundEntry&) const = default;
};

// FindFile only starts the search; an entry can be read after FindNextFile has moved to it. That
// call returns false already on the last entry, so the entry is recorded before the loop looks at
// the result. Leaving as soon as it is false would lose the last file.
std::vector<FoundEntry> Walk(CFileFind& finder, const std::string& pattern)
{
    std::vector<FoundEntry> entries;
    for (BOOL more = finder.FindFile(pattern); more;) {
        more = finder.FindNextFile();
        entries.push_back({finder.GetFileName(), finder.GetFilePath(), finder.IsDots() != FALSE,
                           finder.IsDirectory() != FALSE, more != FALSE});
    }
    return entries;
}

TEST(DialogsTest, FileFinderWalksAFolderAsMfcDoes)
{
    const winsimtest::WinsimRoot root;
    const std::string folder = root.Outside("my pkg").string();
    std::filesystem::create_directories(folder + "/sub");
    // The files are created in the opposite order, so the expected list also shows that the
    // entries come sorted.
    for (const char* name : {"b.txt", "a.dll"})
        std::ofstream(folder + "/" + name) << name;

    CFileFind finder;
    // The pattern "*.*" also finds "sub", which has no dot, as it does on Windows. Both dot
    // entries are included too.
    const std::vector<FoundEntry> all = {
        {".", folder + "/.", true, true, true},
        {"..", folder + "/..", true, true, true},
        {"a.dll", folder + "/a.dll", false, false, true},
        {"b.txt", folder + "/b.txt", false, false, true},
        {"sub", folder + "/sub", false, true, false},  // the last one stays current
    };
    EXPECT_EQ(Walk(finder, folder + "/*.*"), all);
    EXPECT_EQ(finder.FindNextFile(), FALSE);
    // A call past the end changes nothing: the last entry can still be read.
    EXPECT_EQ(finder.GetFileName(), "sub");

    // Finding again closes the earlier search.
    EXPECT_EQ(Walk(finder, folder + "/a.dll"),
              std::vector<FoundEntry>({{"a.dll", folder + "/a.dll", false, false, false}}));
    // A search that finds nothing must not leave entries of the one before.
    EXPECT_TRUE(Walk(finder, folder + "/missing.dll").empty());
    EXPECT_EQ(finder.FindFile(folder + "/missing/*.*"), FALSE);
    EXPECT_EQ(finder.FindNextFile(), FALSE);
    finder.Close();
    // The second Close finds nothing open and has no effect.
    finder.Close();

    // In the root folder the path already ends in a slash, so no second one may be put before the
    // name.
    for (const FoundEntry& entry : Walk(finder, "/*.*"))
        EXPECT_EQ(entry.path, "/" + entry.name);
}

}  // namespace
