// The yes/no/cancel question on the command line: typed answers on a
// pseudo-terminal (asked again until understood, end of input answers yes),
// yes at once without a terminal, and a preset answer ahead of both.
#include "harness/TestSupport.h"
#include "platform/MessageQuestion.h"
#include "platform/ZafDialogWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Standard input replaced by a pseudo-terminal (echo off) on which text has been typed.
class TypedInput {
public:
    // Swaps descriptor 0 for the terminal and leaves the typed bytes waiting in its queue, so the
    // question can be asked on the same thread without blocking. The text has to contain enough
    // answers for the whole dialogue.
    explicit TypedInput(const std::string& typed)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave, 0);
        termios mode{};
        EXPECT_EQ(tcgetattr(slave, &mode), 0);
        // Without echo the terminal doesn't send the typed text back to the master side. Canonical
        // mode hands input over line by line and turns the byte 0x04 into end of input, which two
        // of the cases below depend on.
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        mode.c_lflag |= ICANON;
        EXPECT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
        // The original input is duplicated before dup2 replaces it, otherwise the destructor would
        // have nothing to restore.
        saved_ = dup(STDIN_FILENO);
        dup2(slave, STDIN_FILENO);
        // Descriptor 0 now keeps the slave side open, so the extra one can go. The master must
        // stay open until the destructor, because closing it hangs up the terminal.
        close(slave);
        if (!typed.empty()) {
            EXPECT_EQ(write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        }
    }
    ~TypedInput()
    {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
        close(master_);
    }
    // A copy would restore and close the same descriptors a second time.
    TypedInput(const TypedInput&) = delete;
    TypedInput& operator=(const TypedInput&) = delete;

private:
    int master_ = -1;
    int saved_ = -1;
};

constexpr const char* PROMPT = "(y)es / (n)o / (c)ancel? ";

std::string Prompts(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += PROMPT;
    return out;
}

TEST(MessageQuestion, TypedAnswersOnATerminal)
{
    struct Case {
        const char* typed;
        int answer;
        std::string shownAfterText;
    };
    // Each line that isn't understood costs one more prompt. "x", the empty line and "maybe" are
    // refused before "N" is taken, which makes four prompts. The whole word "yes" is refused as
    // well, so "yes\nc\n" shows two prompts and ends in cancel.
    const Case cases[] = {
        {"n\n", ZAF_DIALOG_NO, Prompts(1)},
        {"Y\n", ZAF_DIALOG_YES, Prompts(1)},
        {"  c \n", ZAF_DIALOG_CANCEL, Prompts(1)},
        {"x\n\nmaybe\nN\n", ZAF_DIALOG_NO, Prompts(4)},
        {"yes\nc\n", ZAF_DIALOG_CANCEL, Prompts(2)},
        // End of input answers yes and ends the prompt's line.
        {"\x04", ZAF_DIALOG_YES, Prompts(1) + "\n"},
        {"what\n\x04", ZAF_DIALOG_YES, Prompts(2) + "\n"},
    };
    for (const Case& c : cases) {
        TypedInput input(c.typed);
        testing::internal::CaptureStdout();
        const int answer = AskYesNoCancel("Mark up warning", "Keep it?\n\nSure?");
        // Ends the capture before the checks, so that a failure message isn't swallowed with the
        // program's output.
        const std::string shown = testing::internal::GetCapturedStdout();
        EXPECT_EQ(answer, c.answer) << c.typed;
        EXPECT_EQ(shown, "Mark up warning\nKeep it?\n\nSure?\n" + c.shownAfterText) << c.typed;
    }
}

TEST(MessageQuestion, WithoutATerminalYesAtOnce)
{
    // The waiting "n" would answer no if it were read, so a yes can't have come from the input.
    harness::PipedStdin input("n\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(AskYesNoCancel("Caption", "Text"), ZAF_DIALOG_YES);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Caption\nText\n");
    EXPECT_EQ(input.Rest(), "n\n");  // nothing was read
}

TEST(MessageQuestion, PresetAnswerComesFirst)
{
    for (int preset : {ZAF_DIALOG_YES, ZAF_DIALOG_NO, ZAF_DIALOG_CANCEL}) {
        TypedInput input("y\n");
        ZafMessageWindow::SetPresetAnswer(preset);
        testing::internal::CaptureStdout();
        const int answer = AskYesNoCancel("Caption", "Text");
        const std::string shown = testing::internal::GetCapturedStdout();
        // The preset is static and would outlive this test. It is cleared before the checks, so
        // later questions in the same process are asked normally.
        ZafMessageWindow::SetPresetAnswer(std::nullopt);
        EXPECT_EQ(answer, preset);
        // The text is still shown, but no prompt follows it.
        EXPECT_EQ(shown, "Caption\nText\n");
    }
}

}  // namespace
