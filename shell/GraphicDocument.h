#pragma once

#include "shell/DocumentWindow.h"
#include "shell/DynArray.h"
#include "shell/Reader.h"

#include <memory>

class SelectionView;

// The base of the raster, plot and model documents, which draw through a
// view of their own.
class GraphicDocument : public DocumentWindow {
public:
    explicit GraphicDocument(ZafWindow* owner);
    // Frees the second text buffer, then the first.
    ~GraphicDocument() override;

    // The focus goes to the view; false without one.
    bool SetFocus() override;
    void SpareHook() override {}
    // On the command line: print, fitted as the command line says, with no
    // dialog; otherwise the options stay as they are. Returns whether to print.
    bool PrintSetup() override;

    // Notification hooks; all do nothing here. The third follows each printed
    // raster page (and the 3D view calls it), the fourth an opened file.
    virtual void NotifyFirst() {}
    virtual void NotifySecond() {}
    virtual void NotifyPagePrinted() {}
    virtual void NotifyFileOpened() {}
    virtual void NotifyFifth() {}
    // The lens window of the document's kind; none here.
    virtual ZafWindow* CreateLensWindow();

    // Two text buffers, each with room for 10 characters and holding the empty text.
    DynArray<char> firstText;
    DynArray<char> secondText;
    SelectionView* view = nullptr;  // a child window, made by CreateView
    std::unique_ptr<Reader> reader;
};
