#pragma once

// The printing side of the classic drawing interface: the page-setup call
// that returns the default printer without a dialog, the printer's names and
// device mode it hands back, printer device contexts and the document and
// page calls of the spooler. The printing code reaches all of them through
// one PrintSpooler; the program's spooler prints through CUPS, tests install
// one that records.

#include "platform/DeviceContext.h"

#include <cstdint>
#include <memory>
#include <string>

class ZafWindow;

// Fields of a device mode that hold a value.
constexpr uint32_t DM_SCALE = 0x00000010;
constexpr uint32_t DM_PRINTQUALITY = 0x00000400;
constexpr uint32_t DM_YRESOLUTION = 0x00002000;

// Print-quality codes that stand for a resolution the driver picks.
constexpr int DMRES_DRAFT = -1;
constexpr int DMRES_LOW = -2;
constexpr int DMRES_MEDIUM = -3;
constexpr int DMRES_HIGH = -4;

// The dots per inch a print quality stands for: a DMRES code (or 0) gives
// the resolution of its own, any other value is the resolution itself.
constexpr int QualityToDpi(int quality)
{
    switch (quality) {
    case DMRES_HIGH:
        return 600;
    case DMRES_MEDIUM:
        return 300;
    case DMRES_LOW:
        return 150;
    case DMRES_DRAFT:
    case 0:
        return 75;
    default:
        return quality;
    }
}

// A printer's settings. The media size and the margins the printer cannot
// print on are in 1/100 mm.
struct DEVMODEA {
    std::string deviceName;
    uint32_t fields = 0;
    int scale = 100;        // per cent, with DM_SCALE
    int printQuality = 0;   // x dots per inch, or a DMRES code, with DM_PRINTQUALITY
    int yResolution = 0;    // y dots per inch, with DM_YRESOLUTION
    int paperWidth = 0;
    int paperLength = 0;
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
};

// Which driver, printer and output port a device context is made for.
struct DEVNAMES {
    std::string driver;
    std::string device;
    std::string output;
};

// Movable blocks: a handle owns its block, locking gives the block itself.
template <class T>
using GlobalHandle = std::shared_ptr<T>;

template <class T>
T* GlobalLock(const GlobalHandle<T>& handle)
{
    return handle.get();
}

template <class T>
bool GlobalUnlock(const GlobalHandle<T>&)
{
    return true;
}

constexpr uint32_t PSD_INTHOUSANDTHSOFINCHES = 0x00000004;
constexpr uint32_t PSD_INHUNDREDTHSOFMILLIMETERS = 0x00000008;
constexpr uint32_t PSD_RETURNDEFAULT = 0x00000400;

// The size the page-setup record declares itself with.
constexpr uint32_t PAGESETUPDLG_SIZE = 84;

// The page-setup record. Its size is 0 until it has been filled.
struct PAGESETUPDLG {
    uint32_t structSize = 0;
    ZafWindow* owner = nullptr;
    const void* instance = nullptr;  // an opaque module handle, never dereferenced
    uint32_t flags = 0;
    int marginLeft = 0;  // in the unit the flags name
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
    GlobalHandle<DEVMODEA> devMode;
    GlobalHandle<DEVNAMES> devNames;
};

// A print job's description. No output sends the job to the printer.
struct DOCINFOA {
    const char* docName = nullptr;
    const char* output = nullptr;
    const char* dataType = nullptr;
};

// The calls the printing code makes. Results follow the classic interface:
// false or null for a failure, and for the job and page calls a value above
// 0 for success; LastError then says why.
class PrintSpooler {
public:
    virtual ~PrintSpooler() = default;

    // With PSD_RETURNDEFAULT: fills the names and device mode of the default
    // printer, without a dialog. False when there is none.
    virtual bool PageSetupDlgA(PAGESETUPDLG* setup) = 0;
    // A printer context at the printer's defaults, or at the device mode when one is given.
    virtual HDC CreateDCA(const char* driver, const char* device, const char* output, const DEVMODEA* mode) = 0;
    // Takes the settings of the device mode; returns the context.
    virtual HDC ResetDCA(HDC dc, const DEVMODEA* mode) = 0;
    virtual int StartDocA(HDC dc, const DOCINFOA* info) = 0;
    // A fresh white page to draw on.
    virtual int StartPage(HDC dc) = 0;
    virtual int EndPage(HDC dc) = 0;
    // Hands the pages to the printer.
    virtual int EndDoc(HDC dc) = 0;
    // Drops the job: nothing reaches the printer.
    virtual int AbortDoc(HDC dc) = 0;
    // Deletes a printer context; a job still open is dropped.
    virtual bool DeleteDC(HDC dc) = 0;
    // Why the last call failed.
    virtual std::string LastError() const = 0;
};

// The spooler in use: the CUPS one unless a test installed another.
PrintSpooler& CurrentPrintSpooler();
// Installs a spooler (the caller keeps it alive); null goes back to CUPS.
void SetPrintSpooler(PrintSpooler* spooler);
