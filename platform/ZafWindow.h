#pragma once

// The GUI kit's window objects and windows, headless: regions, parents and
// children, titles, flags, focus, events and a geometry manager, but no
// display and no native window. A window object paints into a screen image
// of its own (a DrawingSurface the size of its region) through a display
// device context that BeginDraw gives; hidden windows, which never get the
// create notification, never paint at all.

#include "platform/DeviceContext.h"
#include "platform/DrawingSurface.h"
#include "platform/ZafEvents.h"
#include "platform/ZafRegion.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZafWindow;

// A window object's user callback: (object, event, logical code) -> result.
using ZafUserCallback = std::function<int(class ZafWindowObject& object, const ZafEventStruct& event, int ccode)>;

class ZafWindowObject {
public:
    // The region in the parent's client pixels (or cells); a width or height
    // of 0 gives an empty region.
    ZafWindowObject(int left, int top, int width, int height, ZafCoordinate coordinateType = ZAF_PIXEL);
    virtual ~ZafWindowObject();
    ZafWindowObject(const ZafWindowObject&) = delete;
    ZafWindowObject& operator=(const ZafWindowObject&) = delete;

    // The kit's event operation. The default handling: the create notification
    // marks the object created; a redisplay paints it, once it is created; a
    // scroll event goes to the user callback; every event returns its logical
    // code (the callback's result for a scroll event).
    virtual int Event(const ZafEventStruct& event);
    // Makes this object the kit's focus object.
    virtual bool SetFocus();
    virtual void SetText(const std::string& text);
    virtual const std::string& Text() const;
    // Paints the object; the default draws nothing. The update region has
    // been set from the event.
    virtual void Draw(const ZafEventStruct& event);

    const ZafRegion& Region() const { return region_; }
    // Moves or resizes the object; a window lays out its children again.
    void SetRegion(const ZafRegion& region);
    // The region it was made with, which layouts start from.
    const ZafRegion& CreatedRegion() const { return createdRegion_; }
    // The object's own area from (0, 0), inside its border.
    ZafRegion ClientRegion() const;
    ZafWindow* Parent() const { return parent_; }

    bool Created() const { return created_; }
    bool DrawnByKit() const { return drawnByKit_; }
    void SetDrawnByKit(bool flag) { drawnByKit_ = flag; }
    bool Border() const { return border_; }
    void SetBorder(bool flag) { border_ = flag; }
    bool FillParent() const { return fillParent_; }
    void SetFillParent(bool flag) { fillParent_ = flag; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool flag) { enabled_ = flag; }
    bool SupportObject() const { return supportObject_; }
    void SetSupportObject(bool flag) { supportObject_ = flag; }

    const ZafUserCallback& UserCallback() const { return userCallback_; }
    void SetUserCallback(ZafUserCallback callback) { userCallback_ = std::move(callback); }

    // Drawing: a display context on the object's screen image, unclipped within
    // it, and the part the current paint is for. Nested calls share one context.
    HDC BeginDraw();
    void EndDraw();
    const ZafRegion& UpdateRegion() const { return updateRegion_; }
    // The screen image: what the object shows; null until it first painted.
    const DrawingSurface* Screen() const { return screen_.get(); }
    // Sends the object a redisplay of its whole area.
    void Redisplay();
    // The screen image at the object's size, made when missing; what a
    // native drawing surface (an OpenGL read-back) writes into. Null for an
    // object too large for a surface.
    DrawingSurface* ScreenImage();

protected:
    // Lays out children after a region change; nothing for a plain object.
    virtual void RegionChanged() {}

private:
    friend class ZafWindow;

    ZafRegion region_;
    ZafRegion createdRegion_;
    ZafRegion updateRegion_;
    ZafWindow* parent_ = nullptr;
    std::string text_;
    ZafUserCallback userCallback_;
    std::unique_ptr<DrawingSurface> screen_;
    HDC displayContext_ = nullptr;
    int drawDepth_ = 0;
    bool created_ = false;
    bool drawnByKit_ = true;
    bool border_ = false;
    bool fillParent_ = false;
    bool enabled_ = true;
    bool supportObject_ = false;
};

// Where an object's side goes: `offset` pixels inside the parent's side of
// the same name, or, against another object, `offset` pixels beyond that
// object's facing side. Stretching moves only that side; otherwise the object
// moves and keeps its size.
enum ZafAttachSide { ZAF_ATTACH_LEFT, ZAF_ATTACH_TOP, ZAF_ATTACH_RIGHT, ZAF_ATTACH_BOTTOM };

struct ZafAttachment {
    ZafWindowObject* object = nullptr;
    ZafAttachSide side = ZAF_ATTACH_LEFT;
    ZafWindowObject* reference = nullptr;  // null: the parent's client area
    int offset = 0;
    bool stretch = false;
};

// The kit's layout object: applies the attachments in the order they were
// added, each to the result of those before, starting from the children's
// created regions; the same children and attachments always give the same
// layout.
class ZafGeometryManager {
public:
    void Add(const ZafAttachment& attachment) { attachments_.push_back(attachment); }
    void Forget(const ZafWindowObject* object);
    const std::vector<ZafAttachment>& Attachments() const { return attachments_; }

private:
    std::vector<ZafAttachment> attachments_;
};

class ZafWindow : public ZafWindowObject {
public:
    ZafWindow(int left, int top, int width, int height, ZafCoordinate coordinateType = ZAF_PIXEL);
    // Deletes the children, first to last.
    ~ZafWindow() override;

    // Appends the child and lays the children out again; returns it.
    ZafWindowObject* Add(std::unique_ptr<ZafWindowObject> child);
    template <class T>
    T* Add(std::unique_ptr<T> child)
    {
        T* added = child.get();
        Add(std::unique_ptr<ZafWindowObject>(std::move(child)));
        return added;
    }
    // Takes the child out (with its attachments) and hands it back; null when
    // it is not a child.
    std::unique_ptr<ZafWindowObject> Subtract(ZafWindowObject* child);
    const std::vector<std::unique_ptr<ZafWindowObject>>& Children() const { return children_; }

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    bool AutomaticUpdate() const { return automaticUpdate_; }
    void SetAutomaticUpdate(bool flag) { automaticUpdate_ = flag; }

    ZafGeometryManager& GeometryManager() { return geometry_; }
    // Fill-parent children take the client area, then the attachments apply.
    void UpdateLayout();

    // The default window handling: the create and native-window
    // notifications also go to every child.
    int Event(const ZafEventStruct& event) override;

    // Maximised and minimised: the region before either is kept, and
    // Restore puts it back. Maximising takes the given region.
    void Maximize(const ZafRegion& full);
    void Minimize();
    void Restore();
    bool Maximized() const { return maximized_; }
    bool Minimized() const { return minimized_; }
    // The region to come back to; the current one while neither flag is set.
    const ZafRegion& RestoreRegion() const { return maximized_ || minimized_ ? restoreRegion_ : Region(); }

protected:
    void RegionChanged() override { UpdateLayout(); }

private:
    std::vector<std::unique_ptr<ZafWindowObject>> children_;
    ZafGeometryManager geometry_;
    std::string title_;
    ZafRegion restoreRegion_;
    bool automaticUpdate_ = true;
    bool maximized_ = false;
    bool minimized_ = false;
};
