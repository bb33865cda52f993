#include "platform/MessageQuestion.h"

#include "platform/MessageStream.h"
#include "platform/ZafDialogWindow.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// Given as the window's default, so that its run returns it only when no
// answer was preset.
constexpr int NOT_ANSWERED = 0;

// One line from standard input without its line end; false at the end of input.
bool ReadLine(std::string& line)
{
    line.clear();
    for (;;) {
        char c = 0;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        // A runaway line is not an answer; keep only enough to tell.
        if (line.size() < 64)
            line.push_back(c);
    }
}

// The answer a typed line gives, or NOT_ANSWERED.
int AnswerOf(const std::string& line)
{
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(line[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1])))
        --end;
    if (end - begin != 1)
        return NOT_ANSWERED;
    switch (std::tolower(static_cast<unsigned char>(line[begin]))) {
    case 'y':
        return ZAF_DIALOG_YES;
    case 'n':
        return ZAF_DIALOG_NO;
    case 'c':
        return ZAF_DIALOG_CANCEL;
    default:
        return NOT_ANSWERED;
    }
}

int AskTerminal()
{
    std::string line;
    for (;;) {
        std::fputs("(y)es / (n)o / (c)ancel? ", MessageStream());
        std::fflush(MessageStream());
        if (!ReadLine(line)) {
            // End the prompt's line: the end of input answers yes.
            std::fputc('\n', MessageStream());
            std::fflush(MessageStream());
            return ZAF_DIALOG_YES;
        }
        const int answer = AnswerOf(line);
        if (answer != NOT_ANSWERED)
            return answer;
    }
}

}  // namespace

int AskYesNoCancel(const std::string& caption, const std::string& text)
{
    ZafMessageWindow window(caption, text, ZAF_MESSAGE_YES_NO_CANCEL, NOT_ANSWERED);
    const int answer = window.RunModal();
    if (answer != NOT_ANSWERED)
        return answer;
    if (!isatty(STDIN_FILENO))
        return ZAF_DIALOG_YES;
    return AskTerminal();
}
