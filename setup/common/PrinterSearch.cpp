/*
 * Lists the local printers through the spooler and compares driver names, exactly with a given
 * name or without regard to case with the model's. Without a name, FindPrinterByDriver relies on
 * PrintersUsingModelDriver and takes its first hit.
 */
#include "setup/common/PrinterSearch.h"

#include "platform/winsim/Spooler.h"
#include "setup/common/Enumeration.h"
#include "setup/common/ModelInfo.h"

#include <cstring>
#include <strings.h>

using namespace winsim;

namespace {

Enumeration<PRINTER_INFO_2A> LocalPrinters()
{
    // Level 2 has to match PRINTER_INFO_2A; Enumerate calls this twice, for the size and for the
    // records.
    return Enumerate<PRINTER_INFO_2A>([](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer, size, needed, returned);
    });
}

bool UsesModelDriver(const PRINTER_INFO_2A& printer)
{
    // The null test comes first because strcasecmp needs two strings.
    return printer.pDriverName && strcasecmp(printer.pDriverName, kModels[0].driverName) == 0;
}

}  // namespace

int FindPrinterByDriver(const char* driverName, int* modelIndex, std::string* printerName)
{
    if (!driverName) {
        // A failed listing and an empty one both end as 0 here; only PrintersUsingModelDriver
        // tells them apart.
        const std::optional<std::vector<std::string>> printers = PrintersUsingModelDriver();
        if (!printers || printers->empty())
            return 0;
        if (modelIndex)
            *modelIndex = 0;
        if (printerName)
            *printerName = printers->front();
        return 1;
    }
    // A failed enumeration gives no records.
    const auto printers = LocalPrinters();
    for (const PRINTER_INFO_2A& printer : printers.Records())
        if (printer.pDriverName && std::strcmp(printer.pDriverName, driverName) == 0)
            return 1;
    return 0;
}

std::optional<std::vector<std::string>> PrintersUsingModelDriver()
{
    const auto printers = LocalPrinters();
    if (printers.fault != EnumerationFault::None)
        return std::nullopt;
    // The names are copied, as the records lie in a block that is freed on return.
    std::vector<std::string> names;
    for (const PRINTER_INFO_2A& printer : printers.Records())
        if (UsesModelDriver(printer))
            names.push_back(printer.pPrinterName ? printer.pPrinterName : "");
    return names;
}
