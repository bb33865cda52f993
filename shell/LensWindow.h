#pragma once

#include "platform/ZafWindow.h"

class GraphicDocument;
class ScrolledView;

// A small top-level magnifier: a second view of a document. The part it
// shows is marked on the main view as that view's selection band; scrolling
// the lens moves the mark, and the lens can be brought back to the marked
// area. Its region is remembered in the settings from one lens to the next.
class LensWindow : public ZafWindow {
public:
    // "Lens window" at the remembered region (at first 10, 10, 300 x 300);
    // registers itself as the document's lens.
    explicit LensWindow(GraphicDocument& document);
    // Stores its region (the one from before maximising or minimising, when
    // either holds), clears the document's lens and destroys the inner view.
    ~LensWindow() override;

    // Makes the inner view show the area marked on the main view.
    virtual void UpdateFromMainView() {}
    // Marks on the main view the area the inner view shows.
    virtual void ShowOnMainView() {}

    // The inner view's scroll callbacks run as before, then ShowOnMainView.
    void AttachScrollCallbacks();
    // The focus goes to the inner view.
    bool SetFocus() override;
    // Page Up/Down and the arrow keys scroll the inner view; the rest takes
    // the kit's window handling.
    int Event(const ZafEventStruct& event) override;

    ZafUserCallback savedVerticalCallback;
    ZafUserCallback savedHorizontalCallback;
    ScrolledView* innerView = nullptr;  // a child
    GraphicDocument* document = nullptr;
};

// Deletes the document's lens window through the host that holds it (or
// directly when no host does).
void DeleteLensWindow(GraphicDocument& document);
