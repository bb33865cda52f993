#include "setup/common/PrinterSearch.h"

#include "platform/winsim/Spooler.h"
#include "setup/common/Enumeration.h"
#include "setup/common/ModelInfo.h"

#include <cstring>
#include <strings.h>

using namespace winsim;

int FindPrinterByDriver(const char* driverName, int* modelIndex)
{
    // A failed enumeration gives no records.
    const auto printers =
        Enumerate<PRINTER_INFO_2A>([](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
            return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer, size, needed, returned);
        });
    for (const PRINTER_INFO_2A& printer : printers.Records()) {
        const char* driver = printer.pDriverName;
        if (!driver)
            continue;
        if (driverName) {
            if (std::strcmp(driver, driverName) == 0)
                return 1;
        } else if (strcasecmp(driver, kModels[0].driverName) == 0) {
            if (modelIndex)
                *modelIndex = 0;
            return 1;
        }
    }
    return 0;
}
