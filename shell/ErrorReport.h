#pragma once

#include <string>

// Shows a message to the user. In command-line mode it goes to the message
// stream (standard output, or standard error when the output file is standard
// output) unchanged (never used as a format), followed by LF; otherwise the
// platform's error system shows it. Every call is recorded, so the run can
// end with status 1.
void ShowError(const std::string& text);

// Shows a message as ShowError does without failing the run: for damage
// that a reader read past, leaving a whole image.
void ShowWarning(const std::string& text);

// "No drawing to export.", unless an error has already been shown (an
// input that failed to load has said enough).
void ShowNoDrawingToExport();

// "Writing this format is not supported yet: <path>", likewise.
void ShowWriteNotSupported(const std::string& path);

// "Can't write to PATH!": for a picture that the format cannot hold,
// before any file is made.
void ShowCannotWrite(const std::string& path);

// True once ShowError has shown a message in this run.
bool ErrorWasShown();

// Tests start each case afresh.
void ResetErrorShown();
