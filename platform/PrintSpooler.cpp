/*
 * Picks the spooler afresh at each call, building the CUPS one at the first even when another is
 * installed.
 */
#include "platform/PrintSpooler.h"

#include "platform/CupsSpooler.h"

namespace {

PrintSpooler* installed = nullptr;

}  // namespace

PrintSpooler& CurrentPrintSpooler()
{
    static CupsSpooler cups;
    return installed ? *installed : cups;
}

void SetPrintSpooler(PrintSpooler* spooler)
{
    installed = spooler;
}
