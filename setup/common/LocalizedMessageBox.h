#pragma once

// A message box of localized texts: the caption is string captionId, the text
// string textId used as a format (MessageFormat.h) over the arguments.

#include "platform/winsim/Dialogs.h"
#include "setup/common/MessageFormat.h"

int LocalizedMessageBoxWith(winsim::HWND owner, int textId, int captionId, winsim::UINT type,
                            std::span<const FormatArgument> arguments);

template <class... Arguments>
int LocalizedMessageBox(winsim::HWND owner, int textId, int captionId, winsim::UINT type,
                        const Arguments&... arguments)
{
    const std::array<FormatArgument, sizeof...(Arguments)> list{FormatArgument(arguments)...};
    return LocalizedMessageBoxWith(owner, textId, captionId, type, list);
}
