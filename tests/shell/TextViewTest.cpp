// The text view of the text and hex-dump documents.
#include "platform/ZafWindow.h"
#include "shell/TextView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The window owns the view and is declared first because view is initialised from it.
struct Fixture {
    Fixture() : window(0, 0, 640, 480), view(window.Add(std::make_unique<TextView>())) {}
    void SetBar(int current, bool enabled)
    {
        // Reading the data first keeps the bar's maximum and step, so only the position changes.
        ZafScrollData data = view->verticalBar->ScrollData();
        data.current = current;
        view->verticalBar->SetScrollData(data);
        view->verticalBar->SetEnabled(enabled);
    }

    ZafWindow window;
    TextView* view;
};

// The field ends at column 621 and the bar begins at 622, so they touch without overlapping. Text
// and focus given to the view end up at the field, which does the real work.
TEST(TextViewTest, LayoutAndForwarding)
{
    Fixture f;
    EXPECT_EQ(f.view->field->Region(), (ZafRegion{0, 0, 621, 477}));
    EXPECT_EQ(f.view->verticalBar->Region(), (ZafRegion{622, 0, 637, 461}));
    EXPECT_EQ(f.view->cornerBox->Kind(), ZAF_SCROLL_CORNER);
    EXPECT_FALSE(f.view->cornerBox->SupportObject());
    EXPECT_FALSE(f.view->verticalBar->Enabled());
    EXPECT_EQ(f.view->verticalBar->ScrollData().maximum, 32000);
    EXPECT_EQ(f.view->verticalBar->ScrollData().delta, 1);
    EXPECT_TRUE(f.view->field->FixedPitch());
    ASSERT_NE(f.view->field->HorizontalBar(), nullptr);
    EXPECT_TRUE(f.view->field->HorizontalBar()->SupportObject());

    f.view->SetText("one\ntwo");
    EXPECT_EQ(f.view->field->Text(), "one\ntwo");
    EXPECT_EQ(f.view->Text(), "one\ntwo");
    EXPECT_TRUE(f.view->SetFocus());
    EXPECT_EQ(ZafWindowManager::Focus(), f.view->field);
}

// The column comes first, then the line, both counted from 0. The caret may stand behind the last
// character: "second line" has 11 characters, so column 80 becomes 11.
TEST(TextViewTest, MoveCaretClampsToTheText)
{
    Fixture f;
    f.view->SetText("first\nsecond line\nend");
    f.view->MoveCaret(3, 1);
    EXPECT_EQ(f.view->field->CaretLine(), 1);
    EXPECT_EQ(f.view->field->CaretColumn(), 3);
    f.view->MoveCaret(2, 50);  // beyond the last line
    EXPECT_EQ(f.view->field->CaretLine(), 2);
    EXPECT_EQ(f.view->field->CaretColumn(), 2);
    f.view->MoveCaret(80, 1);  // beyond the line's end
    EXPECT_EQ(f.view->field->CaretLine(), 1);
    EXPECT_EQ(f.view->field->CaretColumn(), 11);
}

// The wheel event is sent to the field, yet the enabled bar moves. The callback sees the position
// after the step, so down and up give 1 and 0; the second turn up changes nothing and calls
// nothing.
TEST(TextViewTest, WheelMovesTheEnabledBarByOne)
{
    Fixture f;
    f.view->SetText("a\nb\nc");
    std::vector<int> seen;
    f.view->verticalBar->SetUserCallback([&](ZafWindowObject&, const ZafEventStruct& event, int) {
        seen.push_back(event.scroll.current);
        return 0;
    });
    f.SetBar(0, true);
    f.view->field->Event(ZafWheelEvent(-WHEEL_DELTA));  // towards the user
    EXPECT_EQ(f.view->verticalBar->ScrollData().current, 1);
    f.view->field->Event(ZafWheelEvent(WHEEL_DELTA));
    f.view->field->Event(ZafWheelEvent(WHEEL_DELTA));  // at the minimum: nothing
    EXPECT_EQ(f.view->verticalBar->ScrollData().current, 0);
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    EXPECT_EQ(f.view->field->TopLine(), 0);  // the field itself did not scroll

    f.SetBar(32000, true);
    f.view->field->Event(ZafWheelEvent(-WHEEL_DELTA));  // at the maximum: nothing
    EXPECT_EQ(f.view->verticalBar->ScrollData().current, 32000);
    EXPECT_EQ(seen.size(), 2u);
}

// Here the field scrolls itself by one line and the bar keeps its position. Together with the test
// above this shows that exactly one of the two answers a turn of the wheel.
TEST(TextViewTest, DisabledBarLeavesTheWheelToTheField)
{
    Fixture f;
    f.view->SetText("a\nb\nc");
    f.SetBar(5, false);
    f.view->field->Event(ZafWheelEvent(-WHEEL_DELTA));
    EXPECT_EQ(f.view->verticalBar->ScrollData().current, 5);
    EXPECT_EQ(f.view->field->TopLine(), 1);
}

}  // namespace
