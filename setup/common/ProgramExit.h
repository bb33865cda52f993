#pragma once

// Ending setup or uninstall from deep inside a dialog: "end the program with
// exit code N" throws a ProgramExit, which unwinds the open dialogs, and the
// runner turns it into the process's status.

#include "platform/winsim/Dialogs.h"

class ProgramExit {
public:
    explicit ProgramExit(int code) : code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

[[noreturn]] void EndProgram(int code);

// Runs the application's InitInstance and answers the status: 0 when it
// returns, the code of a ProgramExit, or 1 after a failure of the simulated
// Windows itself or any other exception (its message on standard error).
int RunApplication(winsim::CWinApp& app);
