/*
 * Shows files in one child document at a time, keeping the current document when it accepts the
 * next file's type and otherwise building another through documentMakers. Lens windows are held in
 * unique_ptr members and also registered with ZafWindowManager, so each is subtracted there before
 * it is destroyed. The child document goes through Add and Subtract instead, with document as a
 * plain pointer to it.
 */
#include "shell/HostWindow.h"

#include "shell/FileTypeDetector.h"
#include "shell/HexDocument.h"

HostWindow* HostWindow::instance = nullptr;
DocumentMakers HostWindow::documentMakers;

namespace {

constexpr size_t MAX_PATH_LENGTH = 255;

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

HostWindow::HostWindow() : ZafWindow(0, 0, 640, 480) {}

HostWindow::~HostWindow()
{
    // LensWindow's destructor still reads its document, so the lenses must go while the document
    // is alive.
    for (std::unique_ptr<ZafWindow>* lens : {&lensWindow, &secondLensWindow}) {
        if (*lens) {
            ZafWindowManager::Subtract(lens->get());
            lens->reset();
        }
    }
    if (document) {
        // Subtract hands ownership back; document is nulled before the delete so that code running
        // during it cannot reach a dying document through the host.
        std::unique_ptr<ZafWindowObject> old = Subtract(document);
        document = nullptr;
        old.reset();
    }
    if (instance == this)
        instance = nullptr;
}

int HostWindow::Event(const ZafEventStruct& event)
{
    if (event.type == ZAF_S_CREATE || event.type == ZAF_S_NATIVE_WINDOW)
        ZafWindow::Event(event);
    return event.type;
}

ZafWindow* HostWindow::AdoptLensWindow(std::unique_ptr<ZafWindow> lens)
{
    if (!lens)
        return nullptr;
    if (lensWindow)
        DeleteLensWindow(lensWindow.get());
    lensWindow = std::move(lens);
    ZafWindowManager::Add(lensWindow.get());
    return lensWindow.get();
}

bool HostWindow::DeleteLensWindow(ZafWindow* lens)
{
    for (std::unique_ptr<ZafWindow>* held : {&lensWindow, &secondLensWindow}) {
        // An empty slot also holds null, so without the first test a null lens would match it and
        // return true.
        if (lens && held->get() == lens) {
            ZafWindowManager::Subtract(lens);
            held->reset();
            return true;
        }
    }
    return false;
}

void HostWindow::CreateInitialDocument()
{
    auto initial = std::make_unique<HexDocument>(this, 0);
    initial->CreateView();
    document = Add(std::move(initial));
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
    // Only the stored copy is cut: of a 300-character path the member keeps the first 255, while
    // Open below gets all 300.
    path = filePath.substr(0, MAX_PATH_LENGTH);
    if (!document || document->replaceFlag || !document->AcceptsType(type)) {
        SetAutomaticUpdate(false);
        if (document) {
            std::unique_ptr<ZafWindowObject> old = Subtract(document);
            document = nullptr;
            old.reset();
        }
        std::unique_ptr<DocumentWindow> created = CreateDocument(documentMakers, type, this);
        created->CreateView();
        document = Add(std::move(created));
        SetAutomaticUpdate(true);
    }
    document->SetFocus();
    document->Open(filePath, type);
    fileType = type;
}
