#pragma once

#include "platform/ZafScrollBar.h"
#include "platform/ZafText.h"
#include "platform/ZafWindow.h"

#include <string>

// The view of the text and hex-dump documents: a multi-line text field in the
// fixed-pitch font, a vertical scroll bar and a corner box. The documents set
// and show its text; the view adds caret placing and one-line scrolling by
// the mouse wheel.
class TextView : public ZafWindow {
public:
    TextView();

    // The whole text goes to the field.
    void SetText(const std::string& text) override;
    const std::string& Text() const override;
    // The focus goes to the field.
    bool SetFocus() override;
    // The caret to the line (clamped to the last) and column (clamped to the line's end).
    virtual void MoveCaret(int column, int line);

    // The field's event operation: a wheel turn, while the vertical bar is
    // enabled, moves the bar by one within its range and hands the bar a
    // scroll event with its values; everything else, and the wheel while the
    // bar is disabled, takes the text control's handling.
    int FieldEvent(const ZafEventStruct& event);

    ZafScrollBar* cornerBox = nullptr;
    ZafScrollBar* verticalBar = nullptr;
    ZafText* field = nullptr;
};
