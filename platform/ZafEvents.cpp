/*
 * Keeps the headless kit's process-wide state: a bounded first-in, first-out event queue, the list
 * of shown windows, and the focus and capture pointers. A posted event carries a handler, which
 * Dispatch runs after Get has taken the event off the queue. The window pointers are borrowed, not
 * owned, so an object must pass through Forget before it dies; the ZafWindowObject destructor sees
 * to that. Nothing here takes a lock, so calls must not overlap between threads.
 */
#include "platform/ZafEvents.h"

#include "platform/ZafWindow.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace {

std::deque<ZafEventStruct>& Queue()
{
    // Built on the first call, so code that runs during static initialisation can already use it.
    static std::deque<ZafEventStruct> queue;
    return queue;
}

std::vector<ZafWindow*>& ShownWindows()
{
    static std::vector<ZafWindow*> windows;
    return windows;
}

ZafMouseImage mouseImage = ZAF_MOUSE_POINTER;
ZafWindowObject* capturedObject = nullptr;
ZafWindowObject* focusObject = nullptr;
int captureCount = 0;
int releaseCount = 0;

}  // namespace

ZafEventStruct ZafMouseEvent(int rawCode, int x, int y)
{
    ZafEventStruct event;
    event.type = ZAF_E_MOUSE;
    event.rawCode = rawCode;
    event.position = {x, y};
    return event;
}

ZafEventStruct ZafLogicalEvent(int type, int x, int y)
{
    ZafEventStruct event;
    event.type = type;
    event.position = {x, y};
    return event;
}

ZafEventStruct ZafNativeEvent(uint32_t message, uint64_t wParam, int64_t lParam)
{
    ZafEventStruct event;
    event.type = ZAF_E_NATIVE;
    event.native.message = message;
    event.native.wParam = wParam;
    event.native.lParam = lParam;
    return event;
}

ZafEventStruct ZafWheelEvent(int delta)
{
    // Narrowing to 16 bits before widening keeps the sign out of the higher bits: -120 becomes
    // 0xFF88 and wParam 0xFF880000, which ZafWheelDelta turns back into -120.
    const uint64_t high = static_cast<uint16_t>(static_cast<int16_t>(delta));
    return ZafNativeEvent(WM_MOUSEWHEEL, high << 16);
}

ZafEventStruct ZafRedisplayEvent(const ZafRegion& region)
{
    ZafEventStruct event;
    event.type = ZAF_S_REDISPLAY_REGION;
    event.region = region;
    return event;
}

ZafEventStruct ZafScrollEvent(int scrollCode, const ZafScrollData& data)
{
    ZafEventStruct event;
    event.type = ZAF_S_SCROLL;
    event.scroll = data;
    event.scrollCode = scrollCode;
    return event;
}

int ZafLogicalCode(const ZafEventStruct& event)
{
    if (event.type != ZAF_E_MOUSE)
        return event.type;
    // The two bits give four cases: 0x0101 begins a select, 0x0001 continues it, 0x0100 ends it
    // and 0 is a plain view.
    const bool held = (event.rawCode & ZAF_M_LEFT) != 0;
    const bool changed = (event.rawCode & ZAF_M_LEFT_CHANGE) != 0;
    if (held)
        return changed ? ZAF_L_BEGIN_SELECT : ZAF_L_CONTINUE_SELECT;
    return changed ? ZAF_L_END_SELECT : ZAF_L_VIEW;
}

bool ZafModifierHeld(const ZafEventStruct& event)
{
    return event.type == ZAF_E_MOUSE && (event.rawCode & ZAF_M_MODIFIER) != 0;
}

bool ZafEventManager::Put(ZafEventStruct event)
{
    // A full queue refuses the new event and keeps the old ones; the caller learns of it only from
    // the result.
    if (Queue().size() >= QUEUE_CAPACITY)
        return false;
    Queue().push_back(std::move(event));
    return true;
}

bool ZafEventManager::Get(ZafEventStruct& event)
{
    if (Queue().empty())
        return false;
    event = std::move(Queue().front());
    Queue().pop_front();
    return true;
}

std::size_t ZafEventManager::Pending()
{
    return Queue().size();
}

void ZafEventManager::Clear()
{
    Queue().clear();
}

namespace {

int& CurrentMouseImage()
{
    static int image = MOUSE_IMAGE_ARROW;
    return image;
}

}  // namespace

void ZafEventManager::SendDeviceEvent(int deviceClass, int code)
{
    // Codes for other device classes are ignored. This image is kept apart from the one
    // ZafMouse::SetImage records.
    if (deviceClass == EVENT_CLASS_MOUSE)
        CurrentMouseImage() = code;
}

int ZafEventManager::MouseImage()
{
    return CurrentMouseImage();
}

void ZafWindowManager::Dispatch(const ZafEventStruct& event)
{
    if (event.handler)
        event.handler();
}

void ZafWindowManager::Add(ZafWindow* window)
{
    if (!window || Contains(window))
        return;
    // Listed before it is notified, so Contains is already true while the window handles the two
    // events.
    ShownWindows().push_back(window);
    ZafEventStruct native;
    native.type = ZAF_S_NATIVE_WINDOW;
    window->Event(native);
    ZafEventStruct create;
    create.type = ZAF_S_CREATE;
    window->Event(create);
}

void ZafWindowManager::Subtract(ZafWindow* window)
{
    auto& windows = ShownWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

bool ZafWindowManager::Contains(const ZafWindow* window)
{
    const auto& windows = ShownWindows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

std::size_t ZafWindowManager::Count()
{
    return ShownWindows().size();
}

ZafWindowObject* ZafWindowManager::Focus()
{
    return focusObject;
}

void ZafWindowManager::SetFocus(ZafWindowObject* object)
{
    focusObject = object;
}

void ZafWindowManager::Forget(const ZafWindowObject* object)
{
    // Compares addresses without following the pointer, as the object is already being destroyed
    // when its destructor calls this. A capture dropped here does not add to the release count.
    if (focusObject == object)
        focusObject = nullptr;
    if (capturedObject == object)
        capturedObject = nullptr;
    auto& windows = ShownWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), object), windows.end());
}

void ZafDispatchPendingEvents()
{
    ZafEventStruct event;
    // Each event leaves the queue before its handler runs, so a handler can post into the slot
    // just freed.
    while (ZafEventManager::Get(event))
        ZafWindowManager::Dispatch(event);
}

void ZafMouse::SetImage(ZafMouseImage image)
{
    mouseImage = image;
}

ZafMouseImage ZafMouse::Image()
{
    return mouseImage;
}

void ZafMouse::Capture(ZafWindowObject* object)
{
    capturedObject = object;
    ++captureCount;
}

void ZafMouse::Release()
{
    capturedObject = nullptr;
    ++releaseCount;
}

ZafWindowObject* ZafMouse::Captured()
{
    return capturedObject;
}

int ZafMouse::CaptureCount()
{
    return captureCount;
}

int ZafMouse::ReleaseCount()
{
    return releaseCount;
}
