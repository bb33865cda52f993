#include "setup/common/ProgramExit.h"

#include "platform/winsim/Winsim.h"

#include <cstdio>
#include <exception>

void EndProgram(int code)
{
    throw ProgramExit(code);
}

int RunApplication(winsim::CWinApp& app)
{
    try {
        // A root that cannot be had is reported before the first question.
        winsim::Root();
        app.InitInstance();
        return 0;
    } catch (const ProgramExit& exit) {
        return exit.Code();
    } catch (const winsim::WinsimError& error) {
        std::fprintf(stderr, "%s\n", error.Message().c_str());
        return 1;
    } catch (const std::exception& error) {
        // Anything else that escapes (memory, the file system) still ends with a message, not an abort.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
