#include "platform/ZafEvents.h"

#include <deque>
#include <utility>

namespace {

std::deque<ZafEventStruct>& Queue()
{
    static std::deque<ZafEventStruct> queue;
    return queue;
}

ZafMouseImage mouseImage = ZAF_MOUSE_POINTER;

}  // namespace

bool ZafEventManager::Put(ZafEventStruct event)
{
    if (Queue().size() >= queueCapacity)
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

void ZafWindowManager::Dispatch(const ZafEventStruct& event)
{
    if (event.handler)
        event.handler();
}

void ZafDispatchPendingEvents()
{
    ZafEventStruct event;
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
