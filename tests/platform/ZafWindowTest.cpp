// The headless GUI kit: layout, events, scroll bars, text controls and dialogs.
#include "harness/TestSupport.h"
#include "platform/ZafColors.h"
#include "platform/ZafDialogWindow.h"
#include "platform/ZafScrollBar.h"
#include "platform/ZafText.h"
#include "platform/ZafWindow.h"
#include "shell/ColorTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Records the events and paints it gets.
class Probe : public ZafWindowObject {
public:
    // Ten by ten pixels: regions are inclusive, so a full repaint is recorded as 0, 0, 9, 9.
    Probe() : ZafWindowObject(0, 0, 10, 10) {}
    ~Probe() override
    {
        // The flag belongs to the test and must outlive the probe, because it is written during
        // destruction.
        if (deleted)
            *deleted = true;
    }
    int Event(const ZafEventStruct& event) override
    {
        // The code is noted first and the event then goes on to the base class, whose handling of
        // a redisplay leads to Draw. Without that call paints would stay empty.
        codes.push_back(ZafLogicalCode(event));
        return ZafWindowObject::Event(event);
    }
    void Draw(const ZafEventStruct&) override { paints.push_back(UpdateRegion()); }

    std::vector<int> codes;
    std::vector<ZafRegion> paints;
    bool* deleted = nullptr;
};

TEST(ZafKit, ColourIndicesAreThePenPalette)
{
    // The range runs past 255, so the two functions also have to agree on what they give for such
    // high indices.
    for (int index = 0; index < 300; ++index) {
        const ZafRgb kit = ZafColor(index);
        const RgbColor pen = PaletteColor(index);
        EXPECT_EQ(kit.red, pen.red) << index;
        EXPECT_EQ(kit.green, pen.green) << index;
        EXPECT_EQ(kit.blue, pen.blue) << index;
    }
    EXPECT_EQ(ZafColor(ZAF_CLR_DARKGRAY), (ZafRgb{127, 127, 127}));
    EXPECT_EQ(ZafColor(ZAF_CLR_LIGHTGRAY), (ZafRgb{192, 192, 192}));
    EXPECT_EQ(ZafColor(16), (ZafRgb{0, 0, 0}));
}

TEST(ZafKit, AttachmentsLayOutReproducibly)
{
    // The scrolled-view pattern: corner box, two bars against it, the rest 1
    // pixel from both bars.
    ZafWindow parent(0, 0, 640, 480);
    auto view = std::make_unique<ZafWindow>(0, 0, 0, 0);
    view->SetFillParent(true);
    view->SetBorder(true);
    // The view is moved into parent further down, which then owns it. The plain pointer stays
    // usable because the move passes on ownership and leaves the object where it is.
    ZafWindow* v = view.get();
    ZafGeometryManager& g = v->GeometryManager();
    auto* corner = v->Add(std::make_unique<ZafScrollBar>(0, 0, 16, 16, ZAF_SCROLL_CORNER));
    // An attachment without a reference object ties the edge to the window itself; one with a
    // reference ties it to that neighbour, at the given distance in pixels.
    g.Add({corner, ZAF_ATTACH_RIGHT, nullptr, 0, false});
    g.Add({corner, ZAF_ATTACH_BOTTOM, nullptr, 0, false});
    auto* across = v->Add(std::make_unique<ZafScrollBar>(0, 0, 100, 16, ZAF_SCROLL_HORIZONTAL));
    g.Add({across, ZAF_ATTACH_BOTTOM, nullptr, 0, false});
    g.Add({across, ZAF_ATTACH_RIGHT, corner, 0, true});
    auto* down = v->Add(std::make_unique<ZafScrollBar>(0, 0, 16, 100, ZAF_SCROLL_VERTICAL));
    g.Add({down, ZAF_ATTACH_RIGHT, nullptr, 0, false});
    g.Add({down, ZAF_ATTACH_BOTTOM, corner, 0, true});
    auto* rest = v->Add(std::make_unique<ZafWindowObject>(0, 0, 0, 0));
    g.Add({rest, ZAF_ATTACH_BOTTOM, across, 1, true});
    g.Add({rest, ZAF_ATTACH_RIGHT, down, 1, true});
    parent.Add(std::move(view));

    // The view is created with no size at all and takes the parent's 640 by 480 through
    // SetFillParent.
    EXPECT_EQ(v->Region(), (ZafRegion{0, 0, 639, 479}));
    // The border takes two pixels from each dimension, so the children have 0 to 637 across and 0
    // to 477 down. A corner box of 16 pixels against the far edges then starts at 622 and 462.
    EXPECT_EQ(corner->Region(), (ZafRegion{622, 462, 637, 477}));
    // Only the right and bottom edges are attached. The left edge stays at 0, so the bar is
    // stretched from its created width of 100 up to the pixel before the corner box.
    EXPECT_EQ(across->Region(), (ZafRegion{0, 462, 621, 477}));
    EXPECT_EQ(down->Region(), (ZafRegion{622, 0, 637, 461}));
    // A distance of 1 leaves one free pixel: the vertical bar starts at 622, pixel 621 stays free
    // and the rest ends at 620.
    EXPECT_EQ(rest->Region(), (ZafRegion{0, 0, 620, 460}));
    EXPECT_EQ(rest->Region().Width(), 621);
    EXPECT_EQ(rest->Region().Height(), 461);

    // Growing the parent lays everything out again from the created regions.
    parent.SetRegion(ZafRegionOf(0, 0, 800, 600));
    // With 800 pixels the inside ends at 797, the corner box and the vertical bar start at 782,
    // and the rest ends two pixels before that, at 780.
    EXPECT_EQ(rest->Region(), (ZafRegion{0, 0, 780, 580}));
    parent.SetRegion(ZafRegionOf(0, 0, 640, 480));
    // Going back to the old size has to give the old numbers exactly, so no error may build up
    // from one layout to the next.
    EXPECT_EQ(rest->Region(), (ZafRegion{0, 0, 620, 460}));

    // A child taken out takes its attachments along.
    std::unique_ptr<ZafWindowObject> taken = v->Subtract(rest);
    EXPECT_EQ(taken.get(), rest);
    EXPECT_EQ(taken->Parent(), nullptr);
    // Four children with two attachments each make eight; the two of the child taken out are gone.
    EXPECT_EQ(v->GeometryManager().Attachments().size(), 6u);
    // The object is still alive in taken, but it is no longer a child here, so a second Subtract
    // gives null.
    EXPECT_EQ(v->Subtract(rest), nullptr);
}

TEST(ZafKit, ChildrenAreDeletedWithTheWindow)
{
    bool deleted = false;
    {
        ZafWindow window(0, 0, 100, 100);
        auto probe = std::make_unique<Probe>();
        probe->deleted = &deleted;
        window.Add(std::move(probe));
        window.SetTitle("t");
        EXPECT_EQ(window.Title(), "t");
    }
    EXPECT_TRUE(deleted);
}

TEST(ZafKit, RawMouseEventsBecomeLogicalCodes)
{
    // One bit says that the button is down, the other that this has just changed. Both together
    // are a press, down alone is a drag, the change alone is a release, and neither is a plain
    // move.
    EXPECT_EQ(ZafLogicalCode(ZafMouseEvent(ZAF_M_LEFT | ZAF_M_LEFT_CHANGE, 1, 2)), ZAF_L_BEGIN_SELECT);
    EXPECT_EQ(ZafLogicalCode(ZafMouseEvent(ZAF_M_LEFT, 1, 2)), ZAF_L_CONTINUE_SELECT);
    EXPECT_EQ(ZafLogicalCode(ZafMouseEvent(ZAF_M_LEFT_CHANGE, 1, 2)), ZAF_L_END_SELECT);
    EXPECT_EQ(ZafLogicalCode(ZafMouseEvent(0, 1, 2)), ZAF_L_VIEW);
    EXPECT_EQ(ZafLogicalCode(ZafWheelEvent(-120)), ZAF_E_NATIVE);
    // The delta is read back from the native message and must keep its sign, since the sign is the
    // direction of the scroll.
    EXPECT_EQ(ZafWheelDelta(ZafWheelEvent(-120).native), -120);
    EXPECT_EQ(ZafWheelDelta(ZafWheelEvent(240).native), 240);
    EXPECT_EQ(ZafMouseEvent(0, 7, 9).position, (ZafPosition{7, 9}));
}

TEST(ZafKit, OnlyCreatedObjectsPaint)
{
    ZafWindow window(0, 0, 50, 40);
    Probe* probe = window.Add(std::make_unique<Probe>());
    probe->Event(ZafRedisplayEvent(ZafRegionOf(1, 1, 2, 2)));
    EXPECT_TRUE(probe->paints.empty());  // never shown: no paint
    EXPECT_EQ(probe->Screen(), nullptr);

    ZafWindowManager::Add(&window);  // showing the window creates its children
    EXPECT_TRUE(ZafWindowManager::Contains(&window));
    EXPECT_TRUE(probe->Created());
    EXPECT_TRUE(probe->paints.empty());
    probe->Event(ZafRedisplayEvent(ZafRegionOf(1, 1, 2, 2)));
    ASSERT_EQ(probe->paints.size(), 1u);
    EXPECT_EQ(probe->paints[0], ZafRegionOf(1, 1, 2, 2));
    // A redisplay without a region covers the whole object.
    probe->Redisplay();
    ASSERT_EQ(probe->paints.size(), 2u);
    EXPECT_EQ(probe->paints[1], (ZafRegion{0, 0, 9, 9}));
    ZafWindowManager::Subtract(&window);
    EXPECT_FALSE(ZafWindowManager::Contains(&window));

    // Drawing gives a display context on the object's screen image.
    HDC dc = probe->BeginDraw();
    EXPECT_EQ(probe->BeginDraw(), dc);  // nested: the same context
    SetPixelV(dc, 3, 4, RGB(1, 2, 3));
    // Each BeginDraw needs its own EndDraw, so the nested pair takes two.
    probe->EndDraw();
    probe->EndDraw();
    ASSERT_NE(probe->Screen(), nullptr);
    EXPECT_EQ(probe->Screen()->Width(), 10);
    // RGB puts red in the lowest byte of a COLORREF, while the screen image keeps red in the
    // highest: the colour 1, 2, 3 is read back as 0x010203.
    EXPECT_EQ(probe->Screen()->Get(3, 4), 0x010203u);
}

TEST(ZafKit, FocusCaptureAndMouseImages)
{
    {
        // The probe lives in a block of its own, so that it is destroyed while it still has both
        // the focus and the capture.
        Probe probe;
        EXPECT_TRUE(probe.SetFocus());
        EXPECT_EQ(ZafWindowManager::Focus(), &probe);
        // The count is kept across tests, so only its growth can be checked.
        const int captures = ZafMouse::CaptureCount();
        ZafMouse::Capture(&probe);
        EXPECT_EQ(ZafMouse::Captured(), &probe);
        EXPECT_EQ(ZafMouse::CaptureCount(), captures + 1);
    }
    // An object that goes away is no longer the focus or the capture.
    EXPECT_EQ(ZafWindowManager::Focus(), nullptr);
    EXPECT_EQ(ZafMouse::Captured(), nullptr);
    ZafMouse::SetImage(ZAF_MOUSE_MOVE);
    EXPECT_EQ(ZafMouse::Image(), 62332);
    ZafMouse::SetImage(ZAF_MOUSE_POINTER);
    EXPECT_EQ(ZafMouse::Image(), 62336);
}

TEST(ZafKit, ScrollEventsSetTheBarAndReachItsCallback)
{
    ZafScrollData data;
    data.minimum = 0;
    data.maximum = 100;
    data.delta = 5;
    ZafScrollBar bar(0, 0, 16, 100, ZAF_SCROLL_VERTICAL, data);
    // The checks inside the callback prove nothing if it is never called, which is why the calls
    // are counted.
    int calls = 0;
    bar.SetUserCallback([&](ZafWindowObject& object, const ZafEventStruct& event, int ccode) {
        EXPECT_EQ(&object, &bar);
        EXPECT_EQ(ccode, ZAF_S_SCROLL);
        EXPECT_EQ(event.scrollCode, ZAF_SCROLL_PAGE_FORWARD);
        ++calls;
        return 42;
    });
    data.current = 500;
    // The callback's return value comes back as the result of Event.
    EXPECT_EQ(bar.Event(ZafScrollEvent(ZAF_SCROLL_PAGE_FORWARD, data)), 42);
    EXPECT_EQ(bar.ScrollData().current, 100);  // kept within the range
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(bar.UserCallback());
}

TEST(ZafKit, TextControlLinesCaretAndWheel)
{
    // Both CR LF and a bare LF end a line, and neither character is kept in the line's text.
    ZafText text(0, 0, 100, 50, "first\r\nsecond line\nx");
    EXPECT_EQ(text.LineCount(), 3);
    EXPECT_EQ(text.Line(0), "first");
    EXPECT_EQ(text.Line(1), "second line");
    EXPECT_EQ(text.Line(2), "x");
    EXPECT_EQ(text.Line(3), "");
    text.SetCaret(1, 4);
    EXPECT_EQ(text.CaretLine(), 1);
    EXPECT_EQ(text.CaretColumn(), 4);
    text.SetCaret(99, 99);
    EXPECT_EQ(text.CaretLine(), 2);
    EXPECT_EQ(text.CaretColumn(), 1);
    text.SetCaret(-5, -5);
    EXPECT_EQ(text.CaretLine(), 0);
    EXPECT_EQ(text.CaretColumn(), 0);
    text.Event(ZafWheelEvent(-WHEEL_DELTA));
    EXPECT_EQ(text.TopLine(), 1);
    text.Event(ZafWheelEvent(WHEEL_DELTA));
    text.Event(ZafWheelEvent(WHEEL_DELTA));
    EXPECT_EQ(text.TopLine(), 0);
    ZafText limited(0, 0, 1, 1, "abcdef", 3);
    EXPECT_EQ(limited.Text(), "abc");
}

TEST(ZafKit, DialogsReturnAtOnceUnconfirmed)
{
    // The input offers a "y", so a dialog that did read it would have a confirmation at hand. The
    // cancel result and the unread rest together show that it doesn't.
    harness::PipedStdin input("y\n");
    ZafDialogWindow dialog(0, 0, 23, 5);
    EXPECT_EQ(dialog.Region().coordinateType, ZAF_CELL);
    const int runs = ZafDialogWindow::RunCount();
    testing::internal::CaptureStdout();
    EXPECT_EQ(dialog.RunModal(), ZAF_DIALOG_CANCEL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ZafDialogWindow::RunCount(), runs + 1);
    EXPECT_EQ(input.Rest(), "y\n");  // nothing was read
}

TEST(ZafKit, MessageWindowPrintsAndAnswers)
{
    harness::PipedStdin input("n\n");
    // The default is yes while the waiting input says no, so a yes can only have come from the
    // default.
    ZafMessageWindow message("Vantoric", "Markup is lost in JPEG. Go on?", ZAF_MESSAGE_YES_NO, ZAF_DIALOG_YES);
    message.SetAskTerminal(true);  // standard input is no terminal: the default answers
    testing::internal::CaptureStdout();
    EXPECT_EQ(message.RunModal(), ZAF_DIALOG_YES);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Vantoric\nMarkup is lost in JPEG. Go on?\n");
    // The preset is static and wins over the window's own default. It has to be taken back below,
    // or it would answer message windows opened later.
    ZafMessageWindow::SetPresetAnswer(ZAF_DIALOG_NO);
    testing::internal::CaptureStdout();
    EXPECT_EQ(message.RunModal(), ZAF_DIALOG_NO);
    testing::internal::GetCapturedStdout();
    ZafMessageWindow::SetPresetAnswer(std::nullopt);
    EXPECT_EQ(input.Rest(), "n\n");
}

}  // namespace
