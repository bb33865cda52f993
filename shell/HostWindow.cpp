#include "shell/HostWindow.h"

#include "shell/DocumentFactory.h"
#include "shell/FileTypeDetector.h"
#include "shell/HexDocument.h"

HostWindow* HostWindow::instance = nullptr;

namespace {

constexpr size_t maxPathLength = 255;

// Clears busy however the open ends.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

}  // namespace

HostWindow::~HostWindow()
{
    document.reset();
    if (instance == this)
        instance = nullptr;
}

void HostWindow::CreateInitialDocument()
{
    document = std::make_unique<HexDocument>(this);
    document->CreateView();
}

void HostWindow::OpenDocument(const std::string& filePath, FileType type)
{
    // A load that pumps events must not start a second one.
    if (busy)
        return;
    if (type == FILE_TYPE_NONE) {
        type = DetectFileType(filePath, false);
        if (type == FILE_TYPE_NONE)
            return;
    }
    BusyScope scope(busy);
    path = filePath.substr(0, maxPathLength);
    if (!document || document->replaceFlag || !document->AcceptsType(type)) {
        document.reset();
        document = CreateDocument(type, this);
        document->CreateView();
    }
    document->Open(filePath, type);
    fileType = type;
}
