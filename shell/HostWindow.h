#pragma once

#include "platform/ZafWindow.h"
#include "shell/DocumentFactory.h"
#include "shell/DocumentWindow.h"

#include <memory>
#include <string>

// The program's one window: 640 x 480, never shown on the command line. It
// owns the current document as its child and replaces it when a file's type
// needs another kind of document. Like the documents it passes on only the
// kit's create and native-window notifications.
class HostWindow : public ZafWindow {
public:
    HostWindow();
    // Releases the lens windows, then deletes the document.
    ~HostWindow() override;

    int Event(const ZafEventStruct& event) override;

    // Takes the lens window over as lensWindow, shows it, and returns it; an
    // earlier lens is released and deleted first.
    ZafWindow* AdoptLensWindow(std::unique_ptr<ZafWindow> lens);
    // Lets the window manager go of the lens and deletes it; false when the
    // host does not hold it.
    bool DeleteLensWindow(ZafWindow* lens);

    // The empty hex-dump document the host starts with.
    void CreateInitialDocument();
    // Opens the file in a document of the right kind; a type of 0 is found from
    // the content. A failed load has been reported by the time it returns.
    void OpenDocument(const std::string& path, FileType fileType);

    // The host while Main runs; null before and after.
    static HostWindow* instance;
    // The makers OpenDocument uses, handed over by the program's entry point
    // before Main runs (app/ProgramDocuments.h).
    static DocumentMakers documentMakers;

    std::unique_ptr<ZafWindow> lensWindow;        // none on the command line
    std::unique_ptr<ZafWindow> secondLensWindow;  // nothing sets it
    DocumentWindow* document = nullptr;           // a child; never null once created
    std::string path;  // the file last opened, at most 255 characters
    FileType fileType = FILE_TYPE_NONE;
    bool busy = false;
};
