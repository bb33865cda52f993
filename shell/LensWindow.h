#pragma once

#include "model/Geometry.h"
#include "platform/ZafWindow.h"

#include <functional>
#include <memory>

class GraphicDocument;
class ScrolledView;
class SelectionView;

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

protected:
    // Makes the view the lens's child and its inner view; the subclasses'
    // constructors call it first, then give it the document's data.
    template <class View>
    View* AdoptInnerView(std::unique_ptr<View> view)
    {
        View* adopted = Add(std::move(view));
        innerView = adopted;
        return adopted;
    }
    // What the constructors end with: the scroll callbacks and a full redraw.
    void FinishInnerView();
};

// A lens whose inner view and main view are of one kind, on a document of
// one kind.
template <class View, class Document>
class DocumentLensWindow : public LensWindow {
public:
    explicit DocumentLensWindow(Document& owner) : LensWindow(owner) {}

    View* Inner() const { return static_cast<View*>(innerView); }
    View* MainView() const { return static_cast<Document*>(document)->View(); }
};

// Hands a lens made by `make` to the document's host, which shows it, after
// deleting the document's earlier lens; none without a host.
ZafWindow* OpenLensWindow(GraphicDocument& document, const std::function<std::unique_ptr<LensWindow>()>& make);

// Deletes the document's lens window through the host that holds it (or
// directly when no host does).
void DeleteLensWindow(GraphicDocument& document);

// The band (canvas pixels) replaces the main view's: the old one erased, the
// new one and its handles drawn.
void MarkBandOnMainView(SelectionView& mainView, const Box2i& band);
