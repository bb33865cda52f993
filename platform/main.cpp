/*
 * Runs Main on the application's arguments, flushes standard output and returns the mapped exit
 * status.
 */
#include "platform/ZafApplication.h"
#include "shell/Main.h"

#include <cstdio>

int main(int argc, char** argv)
{
    ZafApplication application(argc, argv);
    int result = Main(application.ArgumentCount(), application.Arguments());
    std::fflush(stdout);
    return ExitStatusFor(result);
}
