/*
 * Gives window objects their event handling, painting and geometry, and lets a window own children
 * and lay them out. An object ignores redisplay events until the create notification has reached
 * it; after that it sets the region to update and calls Draw, which can paint between BeginDraw
 * and EndDraw on the object's own surface. A window passes create and native-window events down to
 * its children. Its layout is worked out afresh from the children's created regions and the
 * attachments, then handed out through SetRegion.
 */
#include "platform/ZafWindow.h"

#include <algorithm>
#include <climits>

namespace {

int ClampInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Moves one side of a region to a coordinate, stretching it or shifting the whole.
void PlaceSide(ZafRegion& region, ZafAttachSide side, long long at, bool stretch)
{
    // near is the side being placed, far the one opposite.
    int& near = side == ZAF_ATTACH_LEFT ? region.left : side == ZAF_ATTACH_TOP ? region.top
              : side == ZAF_ATTACH_RIGHT ? region.right : region.bottom;
    int& far = side == ZAF_ATTACH_LEFT ? region.right : side == ZAF_ATTACH_TOP ? region.bottom
             : side == ZAF_ATTACH_RIGHT ? region.left : region.top;
    // far must move first, while near still holds its old value. With left 10 and right 19,
    // placing left at 5 gives right 14 when shifting, but leaves right at 19 when stretching.
    if (!stretch)
        far = ClampInt(far + (at - near));
    near = ClampInt(at);
}

}  // namespace

ZafWindowObject::ZafWindowObject(int left, int top, int width, int height, ZafCoordinate coordinateType)
    : region_(ZafRegionOf(left, top, width, height, coordinateType)), createdRegion_(region_)
{
}

ZafWindowObject::~ZafWindowObject()
{
    // A context is still open here if the object dies between BeginDraw and EndDraw.
    if (displayContext_)
        ReleaseDisplayDC(displayContext_);
    ZafWindowManager::Forget(this);
}

int ZafWindowObject::Event(const ZafEventStruct& event)
{
    const int ccode = ZafLogicalCode(event);
    switch (ccode) {
    case ZAF_S_CREATE:
        created_ = true;
        break;
    case ZAF_S_REDISPLAY:
    case ZAF_S_REDISPLAY_REGION:
        if (created_) {
            // Set before Draw, so that the painting code can tell which part is wanted.
            updateRegion_ = ccode == ZAF_S_REDISPLAY ? ClientRegion() : event.region;
            Draw(event);
        }
        break;
    case ZAF_S_SCROLL:
        if (userCallback_)
            return userCallback_(*this, event, ccode);
        break;
    default:
        break;
    }
    return ccode;
}

bool ZafWindowObject::SetFocus()
{
    ZafWindowManager::SetFocus(this);
    return true;
}

void ZafWindowObject::SetText(const std::string& text)
{
    text_ = text;
}

const std::string& ZafWindowObject::Text() const
{
    return text_;
}

void ZafWindowObject::Draw(const ZafEventStruct&) {}

void ZafWindowObject::SetRegion(const ZafRegion& region)
{
    region_ = region;
    RegionChanged();
}

ZafRegion ZafWindowObject::ClientRegion() const
{
    // A border takes one unit on each side: a region 100 wide has client right 100 - 1 - 2 = 97,
    // so 98 remain.
    const int inset = border_ ? 1 : 0;
    ZafRegion client;
    client.left = 0;
    client.top = 0;
    client.right = ClampInt(region_.Width() - 1 - 2 * inset);
    client.bottom = ClampInt(region_.Height() - 1 - 2 * inset);
    client.coordinateType = region_.coordinateType;
    return client;
}

DrawingSurface* ZafWindowObject::ScreenImage()
{
    if (!screen_)
        screen_ = std::make_unique<DrawingSurface>();
    // An object too large for a surface paints nothing, but still paints.
    const long long width = region_.Width();
    const long long height = region_.Height();
    if (width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX)
        screen_->Resize(static_cast<int>(width), static_cast<int>(height));
    else
        screen_->Resize(0, 0);
    return screen_.get();
}

HDC ZafWindowObject::BeginDraw()
{
    // Nested calls share the context of the outermost one; only the last matching EndDraw releases
    // it.
    if (drawDepth_++ > 0)
        return displayContext_;
    displayContext_ = CreateDisplayDC(ScreenImage());
    return displayContext_;
}

void ZafWindowObject::EndDraw()
{
    // An EndDraw without a BeginDraw is ignored, which keeps the depth from going below 0.
    if (drawDepth_ == 0 || --drawDepth_ > 0)
        return;
    ReleaseDisplayDC(displayContext_);
    displayContext_ = nullptr;
}

void ZafWindowObject::Redisplay()
{
    ZafEventStruct event;
    event.type = ZAF_S_REDISPLAY;
    Event(event);
}

void ZafGeometryManager::Forget(const ZafWindowObject* object)
{
    attachments_.erase(std::remove_if(attachments_.begin(), attachments_.end(),
                                      [object](const ZafAttachment& a) {
                                          // A sibling attached to the object loses that link as
                                          // well, so no attachment keeps a pointer to an object
                                          // that has left.
                                          return a.object == object || a.reference == object;
                                      }),
                       attachments_.end());
}

ZafWindow::ZafWindow(int left, int top, int width, int height, ZafCoordinate coordinateType)
    : ZafWindowObject(left, top, width, height, coordinateType)
{
}

ZafWindow::~ZafWindow()
{
    for (auto& child : children_)
        child.reset();
    children_.clear();
}

ZafWindowObject* ZafWindow::Add(std::unique_ptr<ZafWindowObject> child)
{
    if (!child)
        return nullptr;
    ZafWindowObject* added = child.get();
    added->parent_ = this;
    children_.push_back(std::move(child));
    UpdateLayout();
    return added;
}

std::unique_ptr<ZafWindowObject> ZafWindow::Subtract(ZafWindowObject* child)
{
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const std::unique_ptr<ZafWindowObject>& c) { return c.get() == child; });
    if (it == children_.end())
        return nullptr;
    // Ownership is moved out before the slot is erased; erasing first would delete the child. The
    // siblings are not laid out again here.
    std::unique_ptr<ZafWindowObject> taken = std::move(*it);
    children_.erase(it);
    geometry_.Forget(taken.get());
    taken->parent_ = nullptr;
    return taken;
}

void ZafWindow::UpdateLayout()
{
    const ZafRegion client = ClientRegion();
    std::vector<ZafRegion> regions;
    regions.reserve(children_.size());
    for (const auto& child : children_) {
        // Starting from the created region rather than the current one keeps repeated layouts from
        // adding up shifts.
        ZafRegion r = child->FillParent() ? client : child->CreatedRegion();
        r.coordinateType = child->CreatedRegion().coordinateType;
        regions.push_back(r);
    }
    auto regionOf = [&](const ZafWindowObject* object) -> ZafRegion* {
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (children_[i].get() == object)
                return &regions[i];
        return nullptr;
    };
    // Attachments apply in list order and each sees the regions as changed so far, so a reference
    // must be placed before the objects that hang on it.
    for (const ZafAttachment& a : geometry_.Attachments()) {
        ZafRegion* r = regionOf(a.object);
        if (!r)
            continue;
        long long at = 0;
        if (!a.reference) {
            switch (a.side) {
            case ZAF_ATTACH_LEFT: at = static_cast<long long>(client.left) + a.offset; break;
            case ZAF_ATTACH_TOP: at = static_cast<long long>(client.top) + a.offset; break;
            case ZAF_ATTACH_RIGHT: at = static_cast<long long>(client.right) - a.offset; break;
            case ZAF_ATTACH_BOTTOM: at = static_cast<long long>(client.bottom) - a.offset; break;
            }
        } else {
            const ZafRegion* ref = regionOf(a.reference);
            if (!ref)
                continue;
            switch (a.side) {
            // Bounds are inclusive, hence the 1: beside a reference with right 49 and offset 0,
            // left becomes 50.
            case ZAF_ATTACH_LEFT: at = static_cast<long long>(ref->right) + 1 + a.offset; break;
            case ZAF_ATTACH_TOP: at = static_cast<long long>(ref->bottom) + 1 + a.offset; break;
            case ZAF_ATTACH_RIGHT: at = static_cast<long long>(ref->left) - 1 - a.offset; break;
            case ZAF_ATTACH_BOTTOM: at = static_cast<long long>(ref->top) - 1 - a.offset; break;
            }
        }
        PlaceSide(*r, a.side, at, a.stretch);
    }
    // Handed out only once all are final, so no child is given a halfway position.
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->SetRegion(regions[i]);
}

int ZafWindow::Event(const ZafEventStruct& event)
{
    // The window handles the event first, so it is marked created before its children are.
    const int ccode = ZafWindowObject::Event(event);
    if (ccode == ZAF_S_CREATE || ccode == ZAF_S_NATIVE_WINDOW)
        for (const auto& child : children_)
            child->Event(event);
    return ccode;
}

void ZafWindow::Maximize(const ZafRegion& full)
{
    // Saved only from the normal state, so going from maximized to minimized does not overwrite
    // the region to return to.
    if (!maximized_ && !minimized_)
        restoreRegion_ = Region();
    maximized_ = true;
    minimized_ = false;
    SetRegion(full);
}

void ZafWindow::Minimize()
{
    if (!maximized_ && !minimized_)
        restoreRegion_ = Region();
    minimized_ = true;
    maximized_ = false;
}

void ZafWindow::Restore()
{
    // Without this check a window in its normal state would jump to a restore region that is old
    // or was never saved.
    if (!maximized_ && !minimized_)
        return;
    maximized_ = false;
    minimized_ = false;
    SetRegion(restoreRegion_);
}
