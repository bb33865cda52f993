/*
 * Keeps the language in the registry and a copy of it in languageOffset, which only InitLanguage
 * fills; after StoreLanguage the texts change once InitLanguage has run again.
 */
#include "setup/common/Language.h"

#include "setup/common/SettingsKey.h"

#include <cstddef>
#include <iterator>

using namespace winsim;

namespace {

DWORD languageOffset = 0;

}  // namespace

void StoreLanguage(int listIndex)
{
    // The lower bound is tested first, as the cast would turn -1 into a huge index.
    const bool known = listIndex >= 1 && static_cast<std::size_t>(listIndex) < std::size(kLanguageNames);
    // Index 2 gives 2000; 0, -1 and 5 give 0.
    const DWORD offset = known ? static_cast<DWORD>(listIndex) * 1000 : 0;
    SettingsKey key(KEY_ALL_ACCESS);
    key.SetDword("KelLanguage", offset);
    key.Flush();
}

DWORD ReadLanguageOffset()
{
    const DWORD offset = SettingsKey(KEY_QUERY_VALUE).Dword("KelLanguage").value_or(0);
    // Any other offset would find no texts at all: empty titles, prompts and log lines.
    return offset % 1000 == 0 && offset / 1000 < std::size(kLanguageNames) ? offset : 0;
}

void InitLanguage()
{
    languageOffset = ReadLanguageOffset();
}

DWORD LanguageOffset()
{
    return languageOffset;
}
