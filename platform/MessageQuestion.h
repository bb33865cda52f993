#pragma once

#include <string>

// A yes/no/cancel question in the kit's message window, which prints its
// caption and text on the message stream (MessageStream). A preset answer (tests) decides at
// once. Otherwise, when standard input is a terminal, the user types y, n or
// c (any case); anything else asks again, and the end of input answers yes.
// Without a terminal the answer is yes at once, so nothing blocks. Returns ZAF_DIALOG_YES, ZAF_DIALOG_NO or
// ZAF_DIALOG_CANCEL (or whatever answer a test preset).
int AskYesNoCancel(const std::string& caption, const std::string& text);
