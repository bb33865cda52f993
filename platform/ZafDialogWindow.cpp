/*
 * Answers modal dialogs without a display. A plain dialog only counts its run and cancels; a
 * message box counts through the same base call, prints its caption and text, then takes its
 * answer from the first source that has one: preset, terminal, default. The run count and the
 * preset are shared by all dialogs in the process, so a preset stays in force until it is cleared.
 */
#include "platform/ZafDialogWindow.h"

#include "platform/MessageStream.h"

#include <cctype>
#include <cstdio>
#include <unistd.h>

namespace {

int runCount = 0;
std::optional<int> presetAnswer;

}  // namespace

ZafDialogWindow::ZafDialogWindow(int left, int top, int width, int height)
    : ZafWindow(left, top, width, height, ZAF_CELL)
{
}

int ZafDialogWindow::RunModal()
{
    ++runCount;
    return ZAF_DIALOG_CANCEL;
}

int ZafDialogWindow::RunCount()
{
    return runCount;
}

ZafMessageWindow::ZafMessageWindow(const std::string& caption, const std::string& text, ZafMessageButtons buttons,
                                   int defaultAnswer)
    : ZafDialogWindow(0, 0, 40, 6), caption_(caption), buttons_(buttons), defaultAnswer_(defaultAnswer)
{
    SetTitle(caption);
    SetText(text);
}

int ZafMessageWindow::RunModal()
{
    // Called for the count alone; its cancel result is dropped.
    ZafDialogWindow::RunModal();
    std::FILE* stream = MessageStream();
    // Written by size, so text with embedded zero bytes comes out whole.
    std::fwrite(caption_.data(), 1, caption_.size(), stream);
    std::fputc('\n', stream);
    std::fwrite(Text().data(), 1, Text().size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
    if (presetAnswer)
        return *presetAnswer;
    if (askTerminal_ && isatty(STDIN_FILENO))
        return AskTerminal();
    return defaultAnswer_;
}

int ZafMessageWindow::AskTerminal() const
{
    const char* prompt = buttons_ == ZAF_MESSAGE_OK            ? "[OK] "
                         : buttons_ == ZAF_MESSAGE_OK_CANCEL   ? "(o)k / (c)ancel? "
                         : buttons_ == ZAF_MESSAGE_YES_NO      ? "(y)es / (n)o? "
                                                               : "(y)es / (n)o / (c)ancel? ";
    std::fputs(prompt, MessageStream());
    std::fflush(MessageStream());
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        return defaultAnswer_;
    // Only the first character decides: "Yes" gives 'y', while an empty line gives '\n' and so the
    // default where there is a choice. The cast keeps negative char values out of tolower, which
    // is undefined for them.
    const int c = std::tolower(static_cast<unsigned char>(line[0]));
    switch (buttons_) {
    case ZAF_MESSAGE_OK:
        return ZAF_DIALOG_OK;
    case ZAF_MESSAGE_OK_CANCEL:
        return c == 'o' ? ZAF_DIALOG_OK : c == 'c' ? ZAF_DIALOG_CANCEL : defaultAnswer_;
    case ZAF_MESSAGE_YES_NO:
        return c == 'y' ? ZAF_DIALOG_YES : c == 'n' ? ZAF_DIALOG_NO : defaultAnswer_;
    case ZAF_MESSAGE_YES_NO_CANCEL:
        return c == 'y' ? ZAF_DIALOG_YES : c == 'n' ? ZAF_DIALOG_NO : c == 'c' ? ZAF_DIALOG_CANCEL : defaultAnswer_;
    }
    return defaultAnswer_;
}

void ZafMessageWindow::SetPresetAnswer(std::optional<int> answer)
{
    presetAnswer = answer;
}
