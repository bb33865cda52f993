#pragma once

#include "platform/ZafWindow.h"

enum ZafScrollKind { ZAF_SCROLL_HORIZONTAL, ZAF_SCROLL_VERTICAL, ZAF_SCROLL_CORNER };

// A scroll bar, or the corner box between two. Its values are its scroll
// data; the kit's scroll event sets the current value (kept within the range)
// and goes on to the user callback.
class ZafScrollBar : public ZafWindowObject {
public:
    ZafScrollBar(int left, int top, int width, int height, ZafScrollKind kind, const ZafScrollData& data = {});

    ZafScrollKind Kind() const { return kind_; }
    const ZafScrollData& ScrollData() const { return data_; }
    void SetScrollData(const ZafScrollData& data) { data_ = data; }

    int Event(const ZafEventStruct& event) override;

private:
    ZafScrollKind kind_;
    ZafScrollData data_;
};
