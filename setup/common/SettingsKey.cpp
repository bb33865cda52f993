/*
 * Holds one registry handle for the object's life and moves values through it, numbers as four
 * little-endian bytes whatever the machine's own order. A null key_ marks a failed open, and each
 * access tests it first.
 */
#include "setup/common/SettingsKey.h"

using namespace winsim;

SettingsKey::SettingsKey(REGSAM access)
{
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, "key", REG_OPTION_NON_VOLATILE, access, nullptr, &key_,
                        &disposition) != ERROR_SUCCESS)
        key_ = nullptr;
}

SettingsKey::~SettingsKey()
{
    if (key_)
        RegCloseKey(key_);
}

void SettingsKey::SetDword(const char* name, DWORD value)
{
    if (!key_)
        return;
    // 2000 is 0x7D0 and is stored as D0 07 00 00.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    RegSetValueExA(key_, name, 0, REG_DWORD, bytes, sizeof bytes);
}

void SettingsKey::SetString(const char* name, const std::string& text)
{
    if (key_)
        RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

std::optional<DWORD> SettingsKey::Dword(const char* name) const
{
    if (!key_)
        return std::nullopt;
    BYTE bytes[4] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof bytes;
    // Type and size must both fit, so a string or a shorter value is not taken for a number.
    if (RegQueryValueExA(key_, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS || type != REG_DWORD ||
        size != sizeof bytes)
        return std::nullopt;
    // The top byte is cast before its shift, since as an int a value of 128 or more would reach
    // the sign bit.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

void SettingsKey::Flush()
{
    if (key_)
        RegFlushKey(key_);
}
