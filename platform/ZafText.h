#pragma once

#include "platform/ZafScrollBar.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A multi-line text control. Lines end at LF (a CR before it belongs to the
// break); the caret stands on a line and a column within it. The control
// scrolls its own first shown line by the mouse wheel, and may carry a
// horizontal scroll bar as its own support object.
class ZafText : public ZafWindowObject {
public:
    // maxLength below 0: no limit.
    ZafText(int left, int top, int width, int height, const std::string& text = "", int maxLength = -1);

    void SetText(const std::string& text) override;

    int LineCount() const { return static_cast<int>(lineStarts_.size()); }
    std::string_view Line(int line) const;

    // The caret goes to the line (clamped to the text's lines) and column
    // (clamped to that line's length).
    void SetCaret(int line, int column);
    int CaretLine() const { return caretLine_; }
    int CaretColumn() const { return caretColumn_; }
    int TopLine() const { return topLine_; }

    bool FixedPitch() const { return fixedPitch_; }
    void SetFixedPitch(bool flag) { fixedPitch_ = flag; }
    int MaxLength() const { return maxLength_; }

    // The horizontal bar the control owns and scrolls with.
    ZafScrollBar* HorizontalBar() const { return horizontalBar_.get(); }
    void SetHorizontalBar(std::unique_ptr<ZafScrollBar> bar);

    // The text control's own handling: a wheel turn moves the first shown
    // line by one, within the text.
    int Event(const ZafEventStruct& event) override;

private:
    void IndexLines();

    std::vector<std::size_t> lineStarts_;
    int caretLine_ = 0;
    int caretColumn_ = 0;
    int topLine_ = 0;
    int maxLength_;
    bool fixedPitch_ = false;
    std::unique_ptr<ZafScrollBar> horizontalBar_;
};
