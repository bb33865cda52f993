/*
 * Prints a document on the printer named in the global page setup, from fetching the default
 * printer to submitting or aborting the job. PrintDocument opens a printer context, works out the
 * area and scale from the device mode, and hands them to the document, which counts and draws its
 * own pages. Pages are counted only after StartDocA has succeeded. Destructors release the context
 * and restore the pointer on every return. The page setup is shared between calls, so a printer
 * found once is reused.
 */
#include "shell/PrintDocument.h"

#include "platform/PrintSpooler.h"
#include "platform/ZafEvents.h"
#include "shell/DocumentWindow.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"

#include <string>

namespace {

// The printer context, deleted through the spooler however printing ends; a
// job still open then is dropped.
class PrinterContext {
public:
    PrinterContext(PrintSpooler& spooler, HDC dc) : spooler_(spooler), dc_(dc) {}
    ~PrinterContext() { spooler_.DeleteDC(dc_); }
    // A copy would delete the same context twice.
    PrinterContext(const PrinterContext&) = delete;
    PrinterContext& operator=(const PrinterContext&) = delete;
    HDC Get() const { return dc_; }

private:
    PrintSpooler& spooler_;
    HDC dc_;
};

// The wait pointer while the job runs.
class WaitPointer {
public:
    WaitPointer() { ZafMouse::SetImage(ZAF_MOUSE_WAIT); }
    ~WaitPointer() { ZafMouse::SetImage(ZAF_MOUSE_POINTER); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

void CantPrint(const PrintSpooler& spooler)
{
    ShowError("Can't print: " + spooler.LastError());
}

// A margin of 500 thousandths of an inch at 600 dpi gives 500 * 600 / 1000 = 300 pixels.
int MarginPixels(int margin, int dpi, double unit)
{
    return SaturateToInt(margin * static_cast<double>(dpi) * unit);
}

// Takes the device mode's resolution, margins and scale; the area's right and
// bottom come from the context.
void ApplyDevMode(const DEVMODEA& mode, const PAGESETUPDLG& setup, PrintOptions& options, PrintArea& area,
                  double& scale)
{
    int dpiX = -1;
    int dpiY = -1;
    if (mode.fields & DM_YRESOLUTION) {
        // With a vertical resolution set, printQuality holds the horizontal dpi.
        dpiX = mode.printQuality;
        dpiY = mode.yResolution;
    } else if (mode.fields & DM_PRINTQUALITY) {
        dpiX = dpiY = QualityToDpi(mode.printQuality);
    }
    // With no resolution known, margins cannot be turned into pixels and the area stays as it was.
    if (dpiX != -1 || dpiY != -1) {
        const double unit = setup.flags & PSD_INTHOUSANDTHSOFINCHES ? 1.0 / 1000.0 : 1.0 / 2540.0;
        area.left = ClampToInt(int64_t{area.left} + MarginPixels(setup.marginLeft, dpiX, unit));
        area.top = ClampToInt(int64_t{area.top} + MarginPixels(setup.marginTop, dpiY, unit));
        area.right = ClampToInt(int64_t{area.right} - MarginPixels(setup.marginRight, dpiX, unit));
        area.bottom = ClampToInt(int64_t{area.bottom} - MarginPixels(setup.marginBottom, dpiY, unit));
    }
    options.dpiX = dpiX;
    options.dpiY = dpiY;
    // A scale of 0 or less would shrink every page to nothing.
    if ((mode.fields & DM_SCALE) && mode.scale > 0)
        scale = mode.scale * 0.01;
}

// page counts from 0 while the options count from 1, so the parity tests look reversed: with
// firstPage 2, lastPage 4 and even pages wanted, indexes 1 and 3 pass, which are pages 2 and 4 to
// the user. Subtracting in 64 bits cannot overflow at the lowest int.
bool PageWanted(int page, const PrintOptions& options)
{
    if (page < int64_t{options.firstPage} - 1 || page > int64_t{options.lastPage} - 1)
        return false;
    if (options.parity == PRINT_EVEN_PAGES && page % 2 == 0)
        return false;
    if (options.parity == PRINT_ODD_PAGES && page % 2 == 1)
        return false;
    return true;
}

}  // namespace

void PrintDocument(DocumentWindow* document)
{
    if (!document)
        return;
    PrintSpooler& spooler = CurrentPrintSpooler();
    PAGESETUPDLG& setup = globalSettings.pageSetup;

    // The default printer is taken once a run. A missing one is reported only
    // once the document has agreed to print: a file that cannot print says so.
    bool noPrinter = false;
    // structSize 0 means the defaults are still to be fetched; PSD_RETURNDEFAULT fills the setup
    // without showing a dialog. A failure puts the 0 back, so the next call asks again.
    if (setup.structSize == 0) {
        setup.structSize = PAGESETUPDLG_SIZE;
        setup.owner = nullptr;
        setup.instance = nullptr;
        setup.flags = PSD_RETURNDEFAULT;
        if (spooler.PageSetupDlgA(&setup)) {
            setup.marginLeft = setup.marginTop = setup.marginRight = setup.marginBottom = 0;
        } else {
            setup.structSize = 0;
            noPrinter = true;
        }
    }

    if (!document->PrintSetup()) {
        if (globalSettings.commandLineMode)
            ShowError("Can't print this file type!");
        return;
    }
    DEVNAMES* names = GlobalLock(setup.devNames);
    if (noPrinter || !names) {
        ShowError("No default printer!");
        return;
    }
    HDC created = spooler.CreateDCA(names->driver.c_str(), names->device.c_str(), names->output.c_str(), nullptr);
    // Unlocked before the result is tested, so success and failure both release the names.
    GlobalUnlock(setup.devNames);
    if (!created) {
        CantPrint(spooler);
        return;
    }
    PrinterContext context(spooler, created);
    HDC dc = context.Get();

    PrintOptions& options = document->printOptions;
    // The options belong to the document and may carry an earlier run's values; -1 stands for no
    // known resolution.
    options.dpiX = -1;
    options.dpiY = -1;
    PrintArea area;
    area.left = 1;
    area.top = 1;
    double scale = 1.0;
    if (DEVMODEA* mode = GlobalLock(setup.devMode)) {
        const bool reset = spooler.ResetDCA(dc, mode) != nullptr;
        // Read after the reset, which can change paper and orientation. With 4800 pixels across, 0
        // to 4799, the area runs from 1 to 4798 before margins, one pixel in from each edge.
        area.right = GetDeviceCaps(dc, HORZRES) - 2;
        area.bottom = GetDeviceCaps(dc, VERTRES) - 2;
        if (reset)
            ApplyDevMode(*mode, setup, options, area, scale);
        GlobalUnlock(setup.devMode);
        if (!reset) {
            CantPrint(spooler);
            return;
        }
    } else {
        area.right = GetDeviceCaps(dc, HORZRES) - 2;
        area.bottom = GetDeviceCaps(dc, VERTRES) - 2;
    }

    // Equal window and viewport extents make one logical unit one pixel. The mode is set first
    // because the fixed modes ignore extents.
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExtEx(dc, area.right, area.right, nullptr);
    SetViewportExtEx(dc, area.right, area.right, nullptr);

    // The documents set the host window's title to the file's path.
    const std::string title = document->owner ? document->owner->Title() : "";
    // info only borrows the title's characters, so title has to outlive StartDocA.
    DOCINFOA info;
    info.docName = title.c_str();
    info.output = options.printToFile ? "FILE" : nullptr;
    info.dataType = nullptr;

    WaitPointer wait;
    if (spooler.StartDocA(dc, &info) <= 0) {
        CantPrint(spooler);
        return;
    }
    const int count = document->PageCount(dc, area, scale);
    int printed = 0;
    std::string failure;
    bool pageLost = false;  // a page was drawn but not taken: nothing may be submitted
    for (int page = 0; page < count; ++page) {
        if (!PageWanted(page, options))
            continue;
        if (spooler.StartPage(dc) <= 0) {
            failure = spooler.LastError();
            break;
        }
        document->PrintPage(page, dc, area, scale);
        if (spooler.EndPage(dc) <= 0) {
            failure = spooler.LastError();
            pageLost = true;
            break;
        }
        ++printed;
    }

    // A lost page drops the whole job, earlier good pages included. A spooler failure is reported
    // ahead of the message for an empty job.
    if (printed == 0 || pageLost) {
        spooler.AbortDoc(dc);
        if (!failure.empty())
            ShowError("Can't print: " + failure);
        else if (document->NothingToPrintAfterError() || !ErrorWasShown())
            ShowError("Nothing to print!");
        return;
    }
    // The pages already printed before a failing StartPage still go out.
    const bool ended = spooler.EndDoc(dc) > 0;
    if (!failure.empty())
        ShowError("Can't print: " + failure);
    else if (!ended)
        CantPrint(spooler);
}
