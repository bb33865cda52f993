#pragma once

#include "platform/ZafWindow.h"

#include <optional>
#include <string>

// Answers of a modal run.
enum ZafDialogResult {
    ZAF_DIALOG_OK = 1,
    ZAF_DIALOG_CANCEL = 2,
    ZAF_DIALOG_YES = 6,
    ZAF_DIALOG_NO = 7,
};

// A dialog window, sized in character cells. There is no display to show it
// on: its modal run returns at once, unconfirmed, reading no input and
// printing nothing.
class ZafDialogWindow : public ZafWindow {
public:
    ZafDialogWindow(int left, int top, int width, int height);

    virtual int RunModal();
    // Modal runs of every dialog since the start, for tests.
    static int RunCount();
};

enum ZafMessageButtons {
    ZAF_MESSAGE_OK,
    ZAF_MESSAGE_OK_CANCEL,
    ZAF_MESSAGE_YES_NO,
    ZAF_MESSAGE_YES_NO_CANCEL,
};

// A message box. Its modal run prints the caption and the text, each on a
// line of the message stream (MessageStream), and answers with the preset
// answer a test has set, else (when the caller allows it and standard input
// is a terminal) the user's typed choice, else the caller's default.
class ZafMessageWindow : public ZafDialogWindow {
public:
    ZafMessageWindow(const std::string& caption, const std::string& text, ZafMessageButtons buttons,
                     int defaultAnswer);

    int RunModal() override;

    // Lets the run read a choice when standard input is a terminal.
    void SetAskTerminal(bool flag) { askTerminal_ = flag; }
    const std::string& Caption() const { return caption_; }
    ZafMessageButtons Buttons() const { return buttons_; }
    int DefaultAnswer() const { return defaultAnswer_; }

    // Tests fix the answer of every message box; nullopt clears it.
    static void SetPresetAnswer(std::optional<int> answer);

private:
    int AskTerminal() const;

    std::string caption_;
    ZafMessageButtons buttons_;
    int defaultAnswer_;
    bool askTerminal_ = false;
};
