/*
 * Sends messages to the user and remembers in one process-wide flag whether any of them was an
 * error. ShowError sets the flag and then shows its text through ShowWarning, so both take the
 * same route to the screen or stream. Two of the fixed messages consult the flag first and stay
 * silent after an earlier error.
 */
#include "shell/ErrorReport.h"

#include "platform/MessageStream.h"
#include "platform/ZafErrorSystem.h"
#include "shell/GlobalSettings.h"

#include <cstdio>

namespace {
bool errorShown = false;
}

void ShowError(const std::string& text)
{
    errorShown = true;
    ShowWarning(text);
}

void ShowWarning(const std::string& text)
{
    if (globalSettings.commandLineMode) {
        std::FILE* stream = MessageStream();
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fputc('\n', stream);
        return;
    }
    ZafErrorSystem::Report("Vantoric error", text);
}

bool ErrorWasShown()
{
    return errorShown;
}

void ResetErrorShown()
{
    errorShown = false;
}

void ShowNoDrawingToExport()
{
    if (!ErrorWasShown())
        ShowError("No drawing to export.");
}

// Does not ask ErrorWasShown, so it appears even after another error.
void ShowCannotWrite(const std::string& path)
{
    ShowError("Can't write to " + path + "!");
}

void ShowWriteNotSupported(const std::string& path)
{
    if (!ErrorWasShown())
        ShowError("Writing this format is not supported yet: " + path);
}
