/*
 * Asks the spooler twice, first for the size and then for the text, and turns a failure or an
 * empty answer into nullopt.
 */
#include "setup/common/DriverDirectory.h"

#include "platform/winsim/Spooler.h"

#include <vector>

using namespace winsim;

std::optional<std::string> PrinterDriverDirectory()
{
    DWORD needed = 0;
    GetPrinterDriverDirectoryA(nullptr, nullptr, 1, nullptr, 0, &needed);
    // One byte more than asked for, so the text read below ends in a zero even when needed stayed
    // 0.
    std::vector<BYTE> buffer(needed + 1, 0);
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer.data(), needed, &needed))
        return std::nullopt;
    const std::string folder(reinterpret_cast<const char*>(buffer.data()));
    if (folder.empty())
        return std::nullopt;
    return folder;
}
