#include "setup/common/PrinterSearch.h"

#include "platform/winsim/Spooler.h"
#include "setup/common/ModelInfo.h"

#include <cstring>
#include <strings.h>
#include <vector>

using namespace winsim;

int FindPrinterByDriver(const char* driverName, int* modelIndex)
{
    DWORD needed = 0;
    DWORD returned = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed, 0);
    returned = 0;
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned))
        return 0;
    if (static_cast<std::size_t>(returned) * sizeof(PRINTER_INFO_2A) > buffer.size())
        return 0;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        const char* driver = printers[i].pDriverName;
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
