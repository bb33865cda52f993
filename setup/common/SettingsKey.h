#pragma once

// HKEY_LOCAL_MACHINE "Software\Keltoline", the key setup and uninstall share:
// opened with RegCreateKeyExA (made when missing, class "key"), closed with
// the object. Failures are silent: a key that cannot be opened drops every
// write and reads nothing.

#include "platform/winsim/Registry.h"

#include <optional>
#include <string>

inline constexpr const char* kSettingsKey = "Software\\Keltoline";

class SettingsKey {
public:
    // KEY_ALL_ACCESS for writers, KEY_QUERY_VALUE for readers.
    explicit SettingsKey(winsim::REGSAM access);
    ~SettingsKey();
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    void SetDword(const char* name, winsim::DWORD value);
    void SetString(const char* name, const std::string& text);  // with its terminating zero
    std::optional<winsim::DWORD> Dword(const char* name) const;
    void Flush();

private:
    winsim::HKEY key_ = nullptr;
};
