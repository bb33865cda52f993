#pragma once

#include "shell/DocumentWindow.h"

#include <memory>
#include <string>

// The program's one, never shown window: it owns the current document and
// replaces it when a file's type needs another kind of document.
class HostWindow {
public:
    HostWindow() = default;
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // The empty hex-dump document the host starts with.
    void CreateInitialDocument();
    // Opens the file in a document of the right kind; a type of 0 is found from
    // the content. A failed load has been reported by the time it returns.
    void OpenDocument(const std::string& path, FileType fileType);

    // The host while Main runs; null before and after.
    static HostWindow* instance;

    std::unique_ptr<DocumentWindow> document;
    std::string path;  // the file last opened, at most 255 characters
    FileType fileType = FILE_TYPE_NONE;
    bool busy = false;
};
