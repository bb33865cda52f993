/*
 * Loads both texts in the current language, puts the arguments into the text only and returns the
 * button MessageBoxA reports.
 */
#include "setup/common/LocalizedMessageBox.h"

#include "setup/common/StringTable.h"

int LocalizedMessageBoxWith(winsim::HWND owner, int textId, int captionId, winsim::UINT type,
                            std::span<const FormatArgument> arguments)
{
    const std::string caption = LoadLocalizedString(captionId);
    const std::string text = FormatText(LoadLocalizedString(textId), arguments);
    return winsim::MessageBoxA(owner, text.c_str(), caption.c_str(), type);
}
