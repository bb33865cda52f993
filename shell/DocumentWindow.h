#pragma once

#include "model/Geometry.h"
#include "model/Matrix.h"
#include "platform/DeviceContext.h"
#include "platform/ZafWindow.h"
#include "shell/FileTypes.h"

#include <cstdint>
#include <string>

constexpr int PRINT_ALL_PAGES = 0;
constexpr int PRINT_ODD_PAGES = 1;
constexpr int PRINT_EVEN_PAGES = 2;

// How a document prints; settled by PrintSetup, read by the printing code.
struct PrintOptions {
    uint8_t ok = 0;  // printing may go on
    uint8_t visibleOnly = 0;
    uint8_t fitToPage = 1;
    uint8_t printToFile = 0;
    int dpiX = -1;  // -1 while the printer gives no resolution
    int dpiY = -1;
    double zoom = 1.0;
    int firstPage = 0;  // 1-based; 0 prints from the start
    int lastPage = 2147483647;
    int parity = PRINT_ALL_PAGES;
};

// The printable area in printer pixels, and a fifth int that is passed as 0
// and read by no document.
struct PrintArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int spare = 0;
};

// An opened file: loads it, exports it and prints it. A document is a
// 640 x 480 kit window that lives, never shown on the command line, as the
// host window's child; of events it passes on only the kit's create and
// native-window notifications, to its children.
class DocumentWindow : public ZafWindow {
public:
    DocumentWindow(ZafWindow* owner, int replaceFlag);
    ~DocumentWindow() override;

    // The create and native-window notifications go to the children; other
    // events are not handled. Returns the event's type.
    int Event(const ZafEventStruct& event) override;

    // Creates the document's view, once.
    virtual void CreateView() = 0;
    // A hook of every document that does nothing; nothing calls it.
    virtual void SpareHook() = 0;
    // Whether this document can load files of the type.
    virtual bool AcceptsType(FileType fileType) const = 0;
    // Loads the file; a failure has been reported by the time it returns.
    virtual void Open(const std::string& path, FileType fileType) = 0;
    // Writes the document in the format of the command; the base writes nothing.
    virtual void Export(ExportCommand command, const std::string& path);
    // The reader's information text; the base has none.
    virtual std::string InfoText() const;
    // Settles printOptions before printing; false: do not print. The base prints.
    virtual bool PrintSetup();
    // Pages for the printer whose device context is target; the base has none.
    virtual int PageCount(DeviceContext* target, const PrintArea& area, double scale);
    // Draws page (0-based) on the printer; the base draws nothing.
    virtual void PrintPage(int page, DeviceContext* target, const PrintArea& area, double scale);
    // Whether a print of no page says "Nothing to print!" also after an error
    // was shown (an unreadable file); documents whose errors say it all answer false.
    virtual bool NothingToPrintAfterError() const { return true; }

    // What ConvertFile and PrintFile ask of the graphic documents. The plot
    // document answers the first two, the model document the third; the others
    // have no page and no view to turn.

    // The box of the current plot page (xmin, xmax, ymin, ymax in plotter units);
    // false when there is none, as for an unreadable file.
    virtual bool CurrentPageBox(Box2i& box) const;
    // Sets the plot view's clip box; with a window also its extents and window
    // box (all the same box) and its rotation.
    virtual void ApplyClipWindow(const Box2i& clipBox, bool windowGiven, int rotation);
    // Makes the rotation (zero translation) that of the model view.
    virtual void SetViewOrientation(const Matrix3x4& orientation);

    // The status hook of the writers and renderers that draw this document's
    // view: a text and 1, or a percentage and 0. It has no effect.
    virtual void ShowWriteStatus(const char* text, int kind);
    virtual void ShowWriteStatus(int percent, int kind);

    ZafWindow* owner;  // the host window, whose title becomes the path of an opened file
    int replaceFlag;   // set: the host replaces the document even for a type it accepts
    PrintOptions printOptions;
    ZafWindow* lensWindow = nullptr;  // the lens opened for this document; none on the command line
    // A one-line text child that shows what the view measures; only the
    // model document makes one.
    class ZafText* statusLine = nullptr;
};

// "Opening files of type <type> is not supported yet: <path>", for the
// document kinds that cannot load files yet.
void ShowOpenNotSupported(FileType fileType, const std::string& path);

// The line height of a device context's font, at least 1 (also without a context).
int LineHeightOf(DeviceContext* target);
