/*
 * Lays out a text field beside a vertical bar with a corner box below it, and passes the field's
 * events through the view. An event reaches TextViewField::Event, goes to FieldEvent, and returns
 * to the text control through TextControlEvent unless it is a wheel turn taken for the bar. The
 * bar starts disabled, so until something enables it the text control gets the wheel too.
 */
#include "shell/TextView.h"

#include <memory>

namespace {

// The text field, whose events go through its view first.
class TextViewField : public ZafText {
public:
    explicit TextViewField(TextView& view) : ZafText(0, 0, 0, 0), view_(view) {}

    int Event(const ZafEventStruct& event) override { return view_.FieldEvent(event); }
    // Names the base class, since a plain Event call would come back to FieldEvent without end.
    int TextControlEvent(const ZafEventStruct& event) { return ZafText::Event(event); }

private:
    TextView& view_;
};

}  // namespace

TextView::TextView() : ZafWindow(0, 0, 0, 0)
{
    SetFillParent(true);
    SetDrawnByKit(true);
    SetBorder(true);
    ZafGeometryManager& geometry = GeometryManager();

    cornerBox = Add(std::make_unique<ZafScrollBar>(0, 0, 16, 16, ZAF_SCROLL_CORNER));
    cornerBox->SetSupportObject(false);
    geometry.Add({cornerBox, ZAF_ATTACH_RIGHT, nullptr, 0, false});
    geometry.Add({cornerBox, ZAF_ATTACH_BOTTOM, nullptr, 0, false});

    ZafScrollData data;
    data.current = 0;
    data.minimum = 0;
    data.maximum = 32000;
    data.showing = 0;
    data.delta = 1;
    verticalBar = Add(std::make_unique<ZafScrollBar>(0, 0, 16, 100, ZAF_SCROLL_VERTICAL, data));
    verticalBar->SetSupportObject(false);
    verticalBar->SetEnabled(false);
    geometry.Add({verticalBar, ZAF_ATTACH_RIGHT, nullptr, 0, false});
    geometry.Add({verticalBar, ZAF_ATTACH_BOTTOM, cornerBox, 0, true});

    auto text = std::make_unique<TextViewField>(*this);
    text->SetFixedPitch(true);
    text->SetBorder(false);
    text->SetHorizontalBar(std::make_unique<ZafScrollBar>(0, 0, 100, 16, ZAF_SCROLL_HORIZONTAL));
    // FieldEvent casts field back to TextViewField, so no other kind of field may be stored here.
    field = Add(std::move(text));
    geometry.Add({field, ZAF_ATTACH_BOTTOM, nullptr, 0, true});
    geometry.Add({field, ZAF_ATTACH_RIGHT, verticalBar, 0, true});
    UpdateLayout();
}

void TextView::SetText(const std::string& text)
{
    field->SetText(text);
}

const std::string& TextView::Text() const
{
    return field->Text();
}

bool TextView::SetFocus()
{
    return field->SetFocus();
}

void TextView::MoveCaret(int column, int line)
{
    // SetCaret takes the line first, the reverse of this method's order.
    field->SetCaret(line, column);
}

int TextView::FieldEvent(const ZafEventStruct& event)
{
    if (event.type == ZAF_E_NATIVE && event.native.message == WM_MOUSEWHEEL && verticalBar->Enabled()) {
        ZafScrollData data = verticalBar->ScrollData();
        const int delta = ZafWheelDelta(event.native);
        // One line per event, whatever the size of delta; at the end of the range code stays 0 and
        // the bar is left alone.
        int code = 0;
        if (delta < 0 && data.current < data.maximum) {
            ++data.current;  // towards the user: down
            code = ZAF_SCROLL_LINE_FORWARD;
        } else if (delta > 0 && data.current > data.minimum) {
            --data.current;
            code = ZAF_SCROLL_LINE_BACK;
        }
        if (code != 0) {
            verticalBar->SetScrollData(data);
            verticalBar->Event(ZafScrollEvent(code, data));
        }
        // Consumed even when nothing moved, so the text control does not handle the same turn.
        return event.type;
    }
    return static_cast<TextViewField*>(field)->TextControlEvent(event);
}
