#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The GUI kit's event queue, window manager and mouse device, headless. On the
// command line nothing posts events, so the queue stays empty; tests post
// events whose handlers stand in for what a window would do.

struct ZafEventStruct {
    int type = 0;
    std::function<void()> handler;  // run by the window manager; may be empty
};

class ZafEventManager {
public:
    // The kit's queue holds 100 events.
    static constexpr std::size_t queueCapacity = 100;

    // False when the queue is full.
    static bool Put(ZafEventStruct event);
    // Takes the oldest event without waiting; false when none is pending.
    static bool Get(ZafEventStruct& event);
    static std::size_t Pending();
    static void Clear();
};

class ZafWindowManager {
public:
    // Hands the event to its window: here, runs its handler.
    static void Dispatch(const ZafEventStruct& event);
};

// Takes every pending event and dispatches it, until none is left (events
// posted by a handler are dispatched too).
void ZafDispatchPendingEvents();

enum ZafMouseImage {
    ZAF_MOUSE_POINTER = 0,
    ZAF_MOUSE_WAIT = 1,
};

// The mouse device: there is no pointer to draw, so it records the last image set.
class ZafMouse {
public:
    static void SetImage(ZafMouseImage image);
    static ZafMouseImage Image();
};

// A window that shows one line of status text, as the readers' progress uses it.
class ZafStatusWindow {
public:
    virtual ~ZafStatusWindow() = default;
    virtual void SetText(const std::string& text) = 0;
    // Repaints at once, not at the next idle moment.
    virtual void Redraw() = 0;
};
