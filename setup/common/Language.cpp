#include "setup/common/Language.h"

#include "platform/winsim/Registry.h"

using namespace winsim;

namespace {

DWORD languageOffset = 0;

}  // namespace

void StoreLanguage(int listIndex)
{
    const DWORD offset = listIndex >= 1 && listIndex <= 4 ? static_cast<DWORD>(listIndex) * 1000 : 0;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, "key", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
        return;
    const BYTE bytes[4] = {static_cast<BYTE>(offset), static_cast<BYTE>(offset >> 8),
                           static_cast<BYTE>(offset >> 16), static_cast<BYTE>(offset >> 24)};
    RegSetValueExA(key, "KelLanguage", 0, REG_DWORD, bytes, sizeof bytes);
    RegFlushKey(key);
    RegCloseKey(key);
}

DWORD ReadLanguageOffset()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, "key", REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
        return 0;
    BYTE bytes[4] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof bytes;
    const LONG result = RegQueryValueExA(key, "KelLanguage", nullptr, &type, bytes, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof bytes)
        return 0;
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

void InitLanguage()
{
    languageOffset = ReadLanguageOffset();
}

DWORD LanguageOffset()
{
    return languageOffset;
}
