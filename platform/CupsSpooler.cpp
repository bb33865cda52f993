/*
 * Carries print calls on a device context through to a CUPS job. CreateDCA makes the context and
 * its Printer entry, StartDocA opens a spool file, StartPage gives the context a surface to draw
 * on, EndPage adds that surface to the spool, and EndDoc finishes the file and submits it. The
 * calls share their state through printers_, keyed by the context, and DropJob clears up after a
 * finished, failed or aborted job. libcups is loaded by the first call that needs it. A failing
 * call leaves its reason in lastError_.
 */
#include "platform/CupsSpooler.h"

#include "platform/SharedLibrary.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <utility>

// The calls this spooler makes, found in libcups when it first needs one:
// linked in, libcups and the libraries it pulls in (TLS, Kerberos, Avahi,
// D-Bus) would be mapped by every run, most of which never print. The
// headers still type the calls.
#define VANTORIC_CUPS_CALLS(CALL)                                                                         \
    CALL(cupsCopyDestInfo)                                                                                \
    CALL(cupsFindDestDefault)                                                                             \
    CALL(cupsFreeDestInfo)                                                                                \
    CALL(cupsFreeDests)                                                                                   \
    CALL(cupsGetDestMediaByName)                                                                          \
    CALL(cupsGetNamedDest)                                                                                \
    CALL(cupsGetOption)                                                                                   \
    CALL(cupsLastErrorString)                                                                             \
    CALL(cupsPrintFile2)                                                                                  \
    CALL(ippGetCount)                                                                                     \
    CALL(ippGetResolution)                                                                                \
    CALL(ippGetString)                                                                                    \
    CALL(ippGetValueTag)                                                                                  \
    CALL(pwgMediaForPPD)

// One pointer for each call in the list above, typed from the header's declaration. A call added
// to the list is declared here and looked up in OpenCups without further changes.
struct CupsSpooler::Library {
#define VANTORIC_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    VANTORIC_CUPS_CALLS(VANTORIC_CUPS_POINTER)
#undef VANTORIC_CUPS_POINTER
};

namespace {

// The library with every call found, else nothing and why in error.
std::unique_ptr<CupsSpooler::Library> OpenCups(const std::string& path, std::string& error)
{
    void* handle = OpenSharedLibrary(path, error);
    if (!handle)
        return nullptr;
    auto library = std::make_unique<CupsSpooler::Library>();
// One missing call gives up the whole library and frees the partly filled table, so code holding a
// table can use any pointer in it unchecked.
#define VANTORIC_CUPS_FIND(name)                                                                          \
    if (!FindSharedCall(handle, path, #name, library->name, error))                                       \
        return nullptr;
    VANTORIC_CUPS_CALLS(VANTORIC_CUPS_FIND)
#undef VANTORIC_CUPS_FIND
    return library;
}

using Cups = CupsSpooler::Library;

// cupsFreeDests takes a count and an array; a named destination is an array of one. The deleter
// uses the call table, so the table must outlive the destination.
struct DestinationFree {
    const Cups* cups;
    void operator()(cups_dest_t* dest) const { cups->cupsFreeDests(1, dest); }
};
using Destination = std::unique_ptr<cups_dest_t, DestinationFree>;

struct DestinationInfoFree {
    const Cups* cups;
    void operator()(cups_dinfo_t* info) const { cups->cupsFreeDestInfo(info); }
};
using DestinationInfo = std::unique_ptr<cups_dinfo_t, DestinationInfoFree>;

// Gives "office/draft" for queue office with instance draft, and plain "office" without an
// instance: the form CreateDCA splits again.
std::string NameOf(const cups_dest_t& dest)
{
    std::string name = dest.name ? dest.name : "";
    if (dest.instance && *dest.instance)
        name += std::string("/") + dest.instance;
    return name;
}

// The text describes the latest CUPS failure, so it has to be fetched before another CUPS call can
// replace it.
std::string CupsReason(const Cups& cups)
{
    const char* reason = cups.cupsLastErrorString();
    return reason && *reason ? reason : "the print service gave no reason";
}

std::optional<PrinterResolution> ResolutionOf(const Cups& cups, cups_dest_t* dest, cups_dinfo_t* info)
{
    // The destination's own option goes first and works even without printer information. Text
    // that doesn't parse is passed over in favour of the printer's default.
    if (const char* option = cups.cupsGetOption("printer-resolution", dest->num_options, dest->options))
        if (auto parsed = ParseResolutionOption(option))
            return parsed;
    if (!info)
        return std::nullopt;
    ipp_attribute_t* attribute = cups.cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
    if (!attribute || cups.ippGetValueTag(attribute) != IPP_TAG_RESOLUTION || cups.ippGetCount(attribute) < 1)
        return std::nullopt;
    PrinterResolution resolution;
    ipp_res_t units = IPP_RES_PER_INCH;
    // The horizontal value is returned while the vertical one and the unit come back through the
    // pointers, so all three describe the same entry.
    resolution.x = cups.ippGetResolution(attribute, 0, &resolution.y, &units);
    resolution.perCentimetre = units == IPP_RES_PER_CM;
    return resolution;
}

// The media of that name, when the printer offers it. CUPS looks up PWG
// names only, but users write the PPD names lp takes ("A4", "Letter").
std::optional<PrinterMedia> OfferedMedia(const Cups& cups, cups_dest_t* dest, cups_dinfo_t* info, const char* name)
{
    // Callers pass on an option or attribute string that may be absent.
    if (!name)
        return std::nullopt;
    cups_size_t size{};
    if (!cups.cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, name, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
        // The name is tried as given first, then translated: "A4" becomes "iso_a4_210x297mm". The
        // printer must offer the translated size too, so a known name alone is not enough.
        const pwg_media_t* pwg = cups.pwgMediaForPPD(name);
        if (!pwg || !pwg->pwg ||
            !cups.cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, pwg->pwg, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            return std::nullopt;
    }
    PrinterMedia media;
    // CUPS gives sizes and margins in hundredths of a millimetre, so A4 is 21000 by 29700; they
    // are passed on unconverted.
    media.width = size.width;
    media.length = size.length;
    media.left = size.left;
    media.top = size.top;
    media.right = size.right;
    media.bottom = size.bottom;
    return media;
}

// The media chosen for the destination (lpoptions), else the printer's own
// default, not the first one CUPS would offer. Nothing when the printer
// offers neither.
std::optional<PrinterMedia> DefaultMediaOf(const Cups& cups, cups_dest_t* dest, cups_dinfo_t* info)
{
    if (!info)
        return std::nullopt;
    // A chosen size the printer doesn't offer is no error; it falls through to the printer's
    // default.
    if (auto chosen = OfferedMedia(cups, dest, info, cups.cupsGetOption("media", dest->num_options, dest->options)))
        return chosen;
    ipp_attribute_t* attribute = cups.cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media");
    if (!attribute || cups.ippGetCount(attribute) < 1)
        return std::nullopt;
    return OfferedMedia(cups, dest, info, cups.ippGetString(attribute, 0, nullptr));
}

DEVMODEA DevModeOf(const Cups& cups, cups_dest_t* dest)
{
    // The information may be null, for instance when the printer can't be reached. The resolution
    // can then still come from the options, but the media stays empty.
    DestinationInfo info(cups.cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest), {&cups});
    return MakePrinterDevMode(NameOf(*dest), ResolutionOf(cups, dest, info.get()),
                              DefaultMediaOf(cups, dest, info.get()));
}

std::string SpoolFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

}  // namespace

CupsSpooler::CupsSpooler(std::string library) : libraryPath_(std::move(library)) {}

CupsSpooler::~CupsSpooler()
{
    // Contexts the callers never deleted go with the spooler. The member DeleteDC would erase map
    // entries under this loop, so the job is dropped and the global function called directly.
    for (auto& [dc, printer] : printers_) {
        DropJob(dc, printer);
        ::DeleteDC(dc);
    }
}

const CupsSpooler::Library* CupsSpooler::Calls()
{
    // A failed load leaves its reason in libraryError_ and is not repeated; later callers get null
    // at once and can report the same reason.
    if (!library_ && libraryError_.empty())
        library_ = OpenCups(libraryPath_, libraryError_);
    return library_.get();
}

// The 0 it returns also serves as false in the functions that give a bool, so a caller can record
// the reason and leave in one statement.
int CupsSpooler::Fail(const std::string& reason)
{
    lastError_ = reason;
    return 0;
}

CupsSpooler::Printer* CupsSpooler::Find(HDC dc)
{
    auto it = printers_.find(dc);
    if (it == printers_.end()) {
        Fail("Not a printer device context");
        return nullptr;
    }
    return &it->second;
}

void CupsSpooler::Apply(HDC dc, Printer& printer, const DEVMODEA& mode)
{
    // The resolution has to be set first, since the page's pixel size below is worked out from it.
    DpiOf(mode, dc->dpiX, dc->dpiY);
    printer.media = MediaOf(mode);
    const PrinterMedia& m = printer.media;
    dc->pageWidth = PrintablePixels(m.width, m.left, m.right, dc->dpiX);
    dc->pageHeight = PrintablePixels(m.length, m.top, m.bottom, dc->dpiY);
}

// Also works with no job or page open, so DeleteDC and the destructor can call it in any state.
// The spool writer goes before the file it was writing is removed.
void CupsSpooler::DropJob(HDC dc, Printer& printer)
{
    printer.spool.reset();
    printer.spoolFile.Remove();
    printer.pageOpen = false;
    dc->ownSurface.reset();
}

bool CupsSpooler::PageSetupDlgA(PAGESETUPDLG* setup)
{
    if (!setup || setup->structSize != PAGESETUPDLG_SIZE)
        return Fail("Bad page setup record");
    // Only the query for the default printer's settings is answered.
    if (!(setup->flags & PSD_RETURNDEFAULT))
        return Fail("There is no page setup dialog");
    const Cups* cups = Calls();
    if (!cups)
        return Fail("No default printer");
    Destination dest(cups->cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr), {cups});
    if (!dest)
        return Fail("No default printer");
    setup->devMode = std::make_shared<DEVMODEA>(DevModeOf(*cups, dest.get()));
    // The driver and device names are the ones CreateDCA accepts, so a caller can hand them
    // straight on to it.
    setup->devNames = std::make_shared<DEVNAMES>(DEVNAMES{"cups", NameOf(*dest), ""});
    // The two unit flags exclude each other, so the inch flag is cleared as the metric one is set.
    setup->flags = (setup->flags & ~PSD_INTHOUSANDTHSOFINCHES) | PSD_INHUNDREDTHSOFMILLIMETERS;
    return true;
}

HDC CupsSpooler::CreateDCA(const char* driver, const char* device, const char* output, const DEVMODEA* mode)
{
    (void)output;  // CUPS has no ports
    if (!driver || std::strcmp(driver, "cups") != 0) {
        Fail("Unknown printer driver");
        return nullptr;
    }
    if (!device || !*device) {
        Fail("No printer named");
        return nullptr;
    }
    DEVMODEA defaults;
    // With a mode supplied CUPS is not asked at all, so a printer that doesn't exist shows up only
    // when EndDoc submits the job.
    if (!mode) {
        const std::string name = device;
        const std::size_t slash = name.find('/');
        // "office/draft" gives queue office and instance draft. Without a slash the whole name is
        // the queue, as substr takes npos to mean the rest.
        const std::string queue = name.substr(0, slash);
        const std::string instance = slash == std::string::npos ? "" : name.substr(slash + 1);
        const Cups* cups = Calls();
        if (!cups) {
            Fail("The printer " + name + " is not available: " + libraryError_);
            return nullptr;
        }
        Destination dest(
            cups->cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str()),
            {cups});
        if (!dest) {
            Fail("The printer " + name + " is not available: " + CupsReason(*cups));
            return nullptr;
        }
        defaults = DevModeOf(*cups, dest.get());
        mode = &defaults;
    }
    HDC dc = CreatePrinterDC();
    if (!dc) {
        Fail("Out of memory");
        return nullptr;
    }
    Printer& printer = printers_[dc];
    const std::string name = device;
    // Jobs are submitted to the queue alone; the instance has its effect through the device mode
    // read above.
    printer.queue = name.substr(0, name.find('/'));
    Apply(dc, printer, *mode);
    return dc;
}

HDC CupsSpooler::ResetDCA(HDC dc, const DEVMODEA* mode)
{
    Printer* printer = Find(dc);
    if (!printer)
        return nullptr;
    // An open page already has a surface of the old size, so the mode can change only between
    // pages. Each page is added with the media in force when it ends.
    if (!mode || printer->pageOpen) {
        Fail(mode ? "A page is open" : "No device mode");
        return nullptr;
    }
    Apply(dc, *printer, *mode);
    return dc;
}

int CupsSpooler::StartDocA(HDC dc, const DOCINFOA* info)
{
    Printer* printer = Find(dc);
    if (!printer)
        return 0;
    if (!info)
        return Fail("No job description");
    if (printer->spool)
        return Fail("A print job is already open");
    if (info->output)
        return Fail("Printing to a file is not supported");
    const std::string folder = SpoolFolder();
    std::string path = folder + "/vantoric-XXXXXX";
    const int fd = printer->spoolFile.Create(path);
    if (fd < 0)
        return Fail("Can't make a spool file in " + folder + ": " + std::strerror(errno));
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        // Saved at once, because closing and removing the file may overwrite errno. The descriptor
        // is still ours to close, as fdopen took it over only on success.
        const int error = errno;
        close(fd);
        printer->spoolFile.Remove();
        return Fail("Can't open the spool file: " + std::string(std::strerror(error)));
    }
    printer->spool = std::make_unique<PdfSpoolFile>(file);
    printer->title = info->docName ? info->docName : "";
    return 1;
}

int CupsSpooler::StartPage(HDC dc)
{
    Printer* printer = Find(dc);
    if (!printer)
        return 0;
    if (!printer->spool || printer->pageOpen)
        return Fail(printer->spool ? "A page is already open" : "No print job is open");
    auto page = std::make_unique<DrawingSurface>();
    // The surface is complete before the context or the printer changes, so a failed allocation
    // leaves the job open without a page and StartPage can be tried again.
    if (!page->Allocate(dc->pageWidth, dc->pageHeight))
        return Fail("Not enough memory for a page of " + std::to_string(dc->pageWidth) + " x " +
                    std::to_string(dc->pageHeight) + " pixels");
    // Every byte starts as 0xFF for blank paper. The single fill relies on the rows lying in one
    // block from Row(0).
    std::memset(page->Row(0), 0xFF, page->ByteCount());
    dc->ownSurface = std::move(page);
    printer->pageOpen = true;
    return 1;
}

int CupsSpooler::EndPage(HDC dc)
{
    Printer* printer = Find(dc);
    if (!printer)
        return 0;
    if (!printer->pageOpen)
        return Fail("No page is open");
    // The page is read before its surface is released below. It counts as closed even if adding it
    // fails, while the job stays open until EndDoc or AbortDoc.
    const bool added = printer->spool->AddPage(*dc->ownSurface, printer->media);
    dc->ownSurface.reset();
    printer->pageOpen = false;
    return added ? 1 : Fail(printer->spool->Error());
}

int CupsSpooler::EndDoc(HDC dc)
{
    Printer* printer = Find(dc);
    if (!printer)
        return 0;
    if (!printer->spool)
        return Fail("No print job is open");
    // A page left open is ended on the caller's behalf, before the page count is checked, so it
    // counts. If that fails, EndPage has already recorded the reason.
    if (printer->pageOpen && !EndPage(dc)) {
        DropJob(dc, *printer);
        return 0;
    }
    if (printer->spool->PageCount() == 0) {
        DropJob(dc, *printer);
        return Fail("The job has no pages");
    }
    if (!printer->spool->Finish()) {
        // Copied before DropJob destroys the spool that holds the text.
        const std::string reason = printer->spool->Error();
        DropJob(dc, *printer);
        return Fail(reason);
    }
    const Cups* cups = Calls();
    if (!cups) {
        DropJob(dc, *printer);
        return Fail(libraryError_);
    }
    // CUPS reads the whole file into the request, so the spool can go at once.
    const int job = cups->cupsPrintFile2(CUPS_HTTP_DEFAULT, printer->queue.c_str(), printer->spoolFile.Path(),
                                         printer->title.empty() ? nullptr : printer->title.c_str(), 0, nullptr);
    // A positive result is the job's id and 0 means failure. The reason is taken before the
    // clean-up, which happens either way.
    const std::string reason = job > 0 ? "" : CupsReason(*cups);
    DropJob(dc, *printer);
    return job > 0 ? job : Fail(reason);
}

int CupsSpooler::AbortDoc(HDC dc)
{
    Printer* printer = Find(dc);
    if (!printer)
        return 0;
    if (!printer->spool)
        return Fail("No print job is open");
    // Nothing has reached CUPS yet, as only EndDoc submits, so dropping the local spool is the
    // whole abort.
    DropJob(dc, *printer);
    return 1;
}

bool CupsSpooler::DeleteDC(HDC dc)
{
    Printer* printer = Find(dc);
    if (!printer)
        return false;
    // The job is dropped while both the entry and the context exist; after the erase the printer
    // pointer dangles. The :: on the last call is what keeps this function from calling itself.
    DropJob(dc, *printer);
    printers_.erase(dc);
    return ::DeleteDC(dc);
}
