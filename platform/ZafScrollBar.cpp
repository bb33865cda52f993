/*
 * Stores a scroll event's current value, clamped to the bar's range, before the base class passes
 * the event to the user callback.
 */
#include "platform/ZafScrollBar.h"

#include <algorithm>

ZafScrollBar::ZafScrollBar(int left, int top, int width, int height, ZafScrollKind kind, const ZafScrollData& data)
    : ZafWindowObject(left, top, width, height), kind_(kind), data_(data)
{
}

int ZafScrollBar::Event(const ZafEventStruct& event)
{
    if (event.type == ZAF_S_SCROLL && kind_ != ZAF_SCROLL_CORNER) {
        // A range given backwards is put in order, since std::clamp needs low <= high.
        const int low = std::min(data_.minimum, data_.maximum);
        const int high = std::max(data_.minimum, data_.maximum);
        data_.current = std::clamp(event.scroll.current, low, high);
    }
    return ZafWindowObject::Event(event);
}
