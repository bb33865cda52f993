#pragma once

// The user-interface language: kept as an offset to the string ids in the
// value "KelLanguage" of HKEY_LOCAL_MACHINE "Software\Keltoline". Registry
// failures are silent: a write that cannot be made is dropped, a read gives 0.

#include "platform/winsim/WinTypes.h"

// The language list in the order setup shows it (UTF-8); list index i has offset 1000 * i.
inline constexpr const char* kLanguageNames[] = {"English", "Deutsch", "Español", "Italiano", "Français"};

// Stores the offset of list index 1..4 (1000..4000); any other index stores 0.
void StoreLanguage(int listIndex);
// The stored offset; 0 (English) when it cannot be read or is none of the five.
winsim::DWORD ReadLanguageOffset();
// Sets the program's offset from the registry; until then it is 0 (English).
void InitLanguage();
winsim::DWORD LanguageOffset();
