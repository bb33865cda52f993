#include "setup/common/ProgramExit.h"

#include "platform/winsim/Winsim.h"

#include <cstdio>

void EndProgram(int code)
{
    throw ProgramExit(code);
}

int RunApplication(winsim::CWinApp& app)
{
    try {
        app.InitInstance();
        return 0;
    } catch (const ProgramExit& exit) {
        return exit.Code();
    } catch (const winsim::WinsimError& error) {
        std::fprintf(stderr, "%s\n", error.Message().c_str());
        return 1;
    }
}
