/*
 * Holds the text in the base class and beside it an index of where each line starts, from which
 * lines, caret limits and wheel scrolling are worked out. SetText rebuilds the index and sends the
 * caret and top line home, since old positions may lie past the new text. Line returns a view into
 * the stored text, valid only until the text changes.
 */
#include "platform/ZafText.h"

#include <algorithm>
#include <climits>

ZafText::ZafText(int left, int top, int width, int height, const std::string& text, int maxLength)
    : ZafWindowObject(left, top, width, height), maxLength_(maxLength)
{
    SetText(text);
}

void ZafText::SetText(const std::string& text)
{
    if (maxLength_ >= 0 && text.size() > static_cast<std::size_t>(maxLength_))
        ZafWindowObject::SetText(text.substr(0, static_cast<std::size_t>(maxLength_)));
    else
        ZafWindowObject::SetText(text);
    IndexLines();
    caretLine_ = 0;
    caretColumn_ = 0;
    topLine_ = 0;
}

void ZafText::IndexLines()
{
    lineStarts_.assign(1, 0);
    const std::string& text = Text();
    for (std::size_t i = 0; i < text.size() && lineStarts_.size() < static_cast<std::size_t>(INT_MAX); ++i)
        if (text[i] == '\n')
            lineStarts_.push_back(i + 1);
}

std::string_view ZafText::Line(int line) const
{
    if (line < 0 || line >= LineCount())
        return {};
    const std::string& text = Text();
    const std::size_t start = lineStarts_[static_cast<std::size_t>(line)];
    std::size_t end = static_cast<std::size_t>(line) + 1 < lineStarts_.size()
                          ? lineStarts_[static_cast<std::size_t>(line) + 1] - 1
                          : text.size();
    if (end > start && text[end - 1] == '\r' && end < text.size())
        --end;
    return std::string_view(text).substr(start, end - start);
}

void ZafText::SetCaret(int line, int column)
{
    caretLine_ = std::clamp(line, 0, LineCount() - 1);
    const std::size_t length = Line(caretLine_).size();
    const int limit = length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
    caretColumn_ = std::clamp(column, 0, limit);
}

void ZafText::SetHorizontalBar(std::unique_ptr<ZafScrollBar> bar)
{
    horizontalBar_ = std::move(bar);
    if (horizontalBar_)
        horizontalBar_->SetSupportObject(true);
}

int ZafText::Event(const ZafEventStruct& event)
{
    if (event.type == ZAF_E_NATIVE && event.native.message == WM_MOUSEWHEEL) {
        const int delta = ZafWheelDelta(event.native);
        // The size of the delta does not matter, only its sign.
        if (delta < 0 && topLine_ < LineCount() - 1)
            ++topLine_;
        else if (delta > 0 && topLine_ > 0)
            --topLine_;
        return event.type;
    }
    return ZafWindowObject::Event(event);
}
