/*
 * Keeps a second window on a document in step with the mark on its main view. Scrolling by bar or
 * by key ends in the bar's user callback, which runs the callback installed earlier and then
 * ShowOnMainView. Lens and document point at each other, and the lens clears the document's
 * pointer when it dies. Opening and deleting go through the owning HostWindow when there is one.
 */
#include "shell/LensWindow.h"

#include "shell/GlobalSettings.h"
#include "shell/GraphicDocument.h"
#include "shell/HostWindow.h"
#include "shell/SelectionView.h"

namespace {

// Virtual-key codes of the keys that scroll the inner view.
constexpr uint64_t VK_PRIOR = 33;
constexpr uint64_t VK_NEXT = 34;
constexpr uint64_t VK_LEFT = 37;
constexpr uint64_t VK_UP = 38;
constexpr uint64_t VK_RIGHT = 39;
constexpr uint64_t VK_DOWN = 40;

// Ties a key to the bar it drives, the scroll code sent and the limit that stops it.
struct ScrollKey {
    uint64_t key;
    bool vertical;
    int scrollCode;
    bool forward;  // stops at the maximum; otherwise at the minimum
};

constexpr ScrollKey SCROLL_KEYS[] = {
    {VK_PRIOR, true, ZAF_SCROLL_PAGE_BACK, false},    {VK_NEXT, true, ZAF_SCROLL_PAGE_FORWARD, true},
    {VK_LEFT, false, ZAF_SCROLL_LINE_BACK, false},    {VK_UP, true, ZAF_SCROLL_LINE_BACK, false},
    {VK_RIGHT, false, ZAF_SCROLL_LINE_FORWARD, true}, {VK_DOWN, true, ZAF_SCROLL_LINE_FORWARD, true},
};

const ScrollKey* ScrollKeyOf(const ZafEventStruct& event)
{
    if (event.type != ZAF_E_NATIVE || event.native.message != WM_KEYDOWN)
        return nullptr;
    for (const ScrollKey& row : SCROLL_KEYS)
        if (row.key == event.native.wParam)
            return &row;
    return nullptr;
}

}  // namespace

LensWindow::LensWindow(GraphicDocument& owner) : ZafWindow(10, 10, 300, 300), document(&owner)
{
    SetDrawnByKit(true);
    SetTitle("Lens window");
    // This overwrites any earlier lens pointer, which is why OpenLensWindow deletes the old lens
    // before making a new one.
    owner.lensWindow = this;
    const LensWindowRegion& kept = globalSettings.lensWindowRegion;
    ZafRegion region;
    region.left = kept.left;
    region.top = kept.top;
    region.right = kept.right;
    region.bottom = kept.bottom;
    SetRegion(region);
}

LensWindow::~LensWindow()
{
    const ZafRegion& region = RestoreRegion();
    LensWindowRegion& kept = globalSettings.lensWindowRegion;
    kept.left = region.left;
    kept.top = region.top;
    kept.right = region.right;
    kept.bottom = region.bottom;
    // Another lens may have registered since, and its pointer must stay.
    if (document && document->lensWindow == this)
        document->lensWindow = nullptr;
    // Deleted without the host, it still leaves the screen.
    if (ZafWindowManager::Contains(this))
        ZafWindowManager::Subtract(this);
}

void LensWindow::FinishInnerView()
{
    AttachScrollCallbacks();
    innerView->MarkDirty();
}

// Call this once per inner view: a second call would save the wrapper below as the earlier
// callback, and the wrapper would then call itself without end.
void LensWindow::AttachScrollCallbacks()
{
    if (!innerView)
        return;
    auto attach = [this](ZafScrollBar* bar, ZafUserCallback& saved) {
        if (!bar)
            return;
        saved = bar->UserCallback();
        // The callback kept is read when the bar scrolls, so it may be replaced later.
        bar->SetUserCallback([this, &saved](ZafWindowObject& object, const ZafEventStruct& event, int ccode) {
            // The earlier callback runs first, so whatever it scrolls has moved before the mark is
            // updated; its result is passed on, or 0 when there was none.
            const int result = saved ? saved(object, event, ccode) : 0;
            ShowOnMainView();
            return result;
        });
    };
    attach(innerView->verticalBar, savedVerticalCallback);
    attach(innerView->horizontalBar, savedHorizontalCallback);
}

bool LensWindow::SetFocus()
{
    return innerView ? innerView->SetFocus() : ZafWindow::SetFocus();
}

int LensWindow::Event(const ZafEventStruct& event)
{
    const ScrollKey* key = ScrollKeyOf(event);
    ZafScrollBar* bar = nullptr;
    if (key && innerView)
        bar = key->vertical ? innerView->verticalBar : innerView->horizontalBar;
    // Other events, other keys and keys whose bar is missing or disabled get the normal window
    // handling.
    if (!bar || !bar->Enabled())
        return ZafWindow::Event(event);
    const ZafScrollData& data = bar->ScrollData();
    // With current and maximum both 40, Page Down is at its limit and no callback runs, yet the
    // key still counts as handled and is not passed to the window.
    const bool atLimit = key->forward ? data.current >= data.maximum : data.current <= data.minimum;
    // A copy: the callback may install another one while it runs.
    const ZafUserCallback callback = bar->UserCallback();
    if (!atLimit && callback) {
        // The key becomes the event a bar scroll would send, so the callback from
        // AttachScrollCallbacks moves the mark for keys too.
        const ZafEventStruct scroll = ZafScrollEvent(key->scrollCode, data);
        callback(*bar, scroll, scroll.type);
    }
    return event.type;
}

ZafWindow* OpenLensWindow(GraphicDocument& document, const std::function<std::unique_ptr<LensWindow>()>& make)
{
    // With no HostWindow as owner, make is not called and an existing lens stays.
    HostWindow* host = dynamic_cast<HostWindow*>(document.owner);
    if (!host)
        return nullptr;
    // One lens a document: the old one goes before the new one takes the region.
    DeleteLensWindow(document);
    return host->AdoptLensWindow(make());
}

void DeleteLensWindow(GraphicDocument& document)
{
    ZafWindow* lens = document.lensWindow;
    if (!lens)
        return;
    // On success the host has destroyed the lens, whose destructor also cleared
    // document.lensWindow, so the pointer must not be used again.
    if (HostWindow* host = dynamic_cast<HostWindow*>(document.owner); host && host->DeleteLensWindow(lens))
        return;
    delete lens;
}

void MarkBandOnMainView(SelectionView& mainView, const Box2i& band)
{
    // This must run while band still holds the old box; the handles are then recomputed from the
    // new one before the second call.
    mainView.RedrawRectangle();
    mainView.band = band;
    mainView.ComputeHandles();
    mainView.RedrawRectangle();
}
