#pragma once

#include "platform/ZafRegion.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The GUI kit's events, event queue, window manager and mouse device,
// headless. On the command line nothing posts events, so the queue stays
// empty; tests build events and deliver them to a window object's Event, or
// post events whose handlers stand in for what a window would do.

class ZafWindowObject;
class ZafWindow;

// Event types: raw device and native events, the kit's system notifications
// and its logical codes.
enum ZafEventType : int {
    ZAF_E_NONE = 0,
    ZAF_E_MOUSE = 1,   // raw mouse device event: rawCode and position
    ZAF_E_NATIVE = 2,  // a native window message: native
    ZAF_S_CREATE = 100,
    ZAF_S_REDISPLAY = 101,         // the whole object
    ZAF_S_REDISPLAY_REGION = 102,  // the event's region
    ZAF_S_SCROLL = 103,            // scroll and scrollCode
    // The object's native window exists anew: sent to every object of a
    // window being shown, before the create notification.
    ZAF_S_NATIVE_WINDOW = 104,
    ZAF_L_BEGIN_SELECT = 200,
    ZAF_L_CONTINUE_SELECT = 201,
    ZAF_L_END_SELECT = 202,
    ZAF_L_VIEW = 203,  // the mouse moved over the object: its cursor may change
};

// Raw mouse state bits: a button held, and a button whose state just changed.
constexpr int ZAF_M_LEFT = 0x0001;
constexpr int ZAF_M_LEFT_CHANGE = 0x0100;
// The modifier key held with the mouse event (the kit's logical event 1).
constexpr int ZAF_M_MODIFIER = 0x0008;

// Native window messages the program looks at.
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_QUERYNEWPALETTE = 0x030F;
constexpr int WHEEL_DELTA = 120;

struct ZafNativeMessage {
    uint32_t message = 0;
    uint64_t wParam = 0;  // WM_KEYDOWN: the virtual-key code; WM_MOUSEWHEEL: the delta in the high word
    int64_t lParam = 0;
};

// The wheel turn of a WM_MOUSEWHEEL message: positive away from the user.
inline int ZafWheelDelta(const ZafNativeMessage& message)
{
    return static_cast<int16_t>(static_cast<uint16_t>((message.wParam >> 16) & 0xFFFF));
}

// A scroll bar's values.
struct ZafScrollData {
    int current = 0;
    int minimum = 0;
    int maximum = 0;
    int showing = 0;
    int delta = 1;  // one step
};

// Scroll codes of ZAF_S_SCROLL events.
constexpr int ZAF_SCROLL_LINE_BACK = 1;
constexpr int ZAF_SCROLL_LINE_FORWARD = 2;
constexpr int ZAF_SCROLL_PAGE_BACK = 3;
constexpr int ZAF_SCROLL_PAGE_FORWARD = 4;

struct ZafEventStruct {
    int type = ZAF_E_NONE;
    std::function<void()> handler;  // run by the window manager when dispatched; may be empty
    int rawCode = 0;                // ZAF_E_MOUSE: the ZAF_M_ bits
    ZafPosition position;           // mouse position, in pixels of the receiving object
    ZafRegion region;               // ZAF_S_REDISPLAY_REGION: the part to paint
    ZafNativeMessage native;        // ZAF_E_NATIVE
    ZafScrollData scroll;           // ZAF_S_SCROLL
    int scrollCode = 0;
};

// Events as tests and views build them.
ZafEventStruct ZafMouseEvent(int rawCode, int x, int y);
ZafEventStruct ZafLogicalEvent(int type, int x, int y);
ZafEventStruct ZafNativeEvent(uint32_t message, uint64_t wParam, int64_t lParam = 0);
ZafEventStruct ZafWheelEvent(int delta);
ZafEventStruct ZafRedisplayEvent(const ZafRegion& region);
ZafEventStruct ZafScrollEvent(int scrollCode, const ZafScrollData& data);

// The kit's logical code of an event: a raw mouse event becomes begin-select
// (left pressed), continue-select (left held), end-select (left released) or
// view (moved without the button); every other event keeps its type.
int ZafLogicalCode(const ZafEventStruct& event);
// Whether the kit reports the event with the modifier: a raw mouse event
// whose state holds ZAF_M_MODIFIER.
bool ZafModifierHeld(const ZafEventStruct& event);

class ZafEventManager {
public:
    // The kit's queue holds 100 events.
    static constexpr std::size_t QUEUE_CAPACITY = 100;

    // False when the queue is full.
    static bool Put(ZafEventStruct event);
    // Takes the oldest event without waiting; false when none is pending.
    static bool Get(ZafEventStruct& event);
    static std::size_t Pending();
    static void Clear();
    // A device event: for the mouse, the pointer image to show. The headless
    // kit keeps the last image asked for.
    static void SendDeviceEvent(int deviceClass, int code);
    static int MouseImage();
};

constexpr int EVENT_CLASS_MOUSE = 1;
constexpr int MOUSE_IMAGE_ARROW = -3200;
constexpr int MOUSE_IMAGE_WAIT = -3202;

// The window manager: the top-level windows that are shown. The program's
// host window is never added, so it never gets the create notification and
// nothing in a command-line run paints.
class ZafWindowManager {
public:
    // Hands the event to its window: here, runs its handler.
    static void Dispatch(const ZafEventStruct& event);

    // Shows a top-level window: it and its children get the native-window
    // notification, then the create notification.
    static void Add(ZafWindow* window);
    // Lets go of the window; it is not deleted.
    static void Subtract(ZafWindow* window);
    static bool Contains(const ZafWindow* window);
    static std::size_t Count();

    // The object that has the focus, or null.
    static ZafWindowObject* Focus();
    static void SetFocus(ZafWindowObject* object);
    // An object that goes away stops being the focus.
    static void Forget(const ZafWindowObject* object);
};

// Takes every pending event and dispatches it, until none is left (events
// posted by a handler are dispatched too).
void ZafDispatchPendingEvents();

// The kit's mouse images: the unsigned 16-bit forms of its negative image
// identifiers.
enum ZafMouseImage : uint16_t {
    ZAF_MOUSE_CORNER_LOWER_RIGHT = 62324,  // diagonal, upper left to lower right
    ZAF_MOUSE_CORNER_LOWER_LEFT = 62325,   // diagonal, lower left to upper right
    ZAF_MOUSE_CORNER_UPPER_RIGHT = 62326,  // diagonal, lower left to upper right
    ZAF_MOUSE_CORNER_UPPER_LEFT = 62327,   // diagonal, upper left to lower right
    ZAF_MOUSE_EDGE_BOTTOM = 62328,         // vertical
    ZAF_MOUSE_EDGE_TOP = 62329,            // vertical
    ZAF_MOUSE_EDGE_RIGHT = 62330,          // horizontal
    ZAF_MOUSE_EDGE_LEFT = 62331,           // horizontal
    ZAF_MOUSE_MOVE = 62332,                // four arrows
    ZAF_MOUSE_WAIT = 62333,
    ZAF_MOUSE_POINTER = 62336,  // the arrow
};

// The mouse device: there is no pointer to draw, so it records the last image
// set and which object has captured the mouse.
class ZafMouse {
public:
    static void SetImage(ZafMouseImage image);
    static ZafMouseImage Image();

    static void Capture(ZafWindowObject* object);
    static void Release();
    static ZafWindowObject* Captured();
    // Captures and releases since the start, for tests.
    static int CaptureCount();
    static int ReleaseCount();
};

// A window that shows one line of status text, as the readers' progress uses it.
class ZafStatusWindow {
public:
    virtual ~ZafStatusWindow() = default;
    virtual void SetText(const std::string& text) = 0;
    // Repaints at once, not at the next idle moment.
    virtual void Redraw() = 0;
};
