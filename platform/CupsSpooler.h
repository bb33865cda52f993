#pragma once

// The spooler that prints through CUPS. The default destination is the one
// CUPS names (CUPS_SERVER, lpoptions, LPDEST, PRINTER are honoured); a job is
// one PDF spool file in TMPDIR, submitted when the document ends and deleted
// then, or when a signal ends the process first. Like lp, it does not wait
// for the job to print. libcups is loaded when first needed; without it the
// spooler fails as it does when no print service answers.

#include "platform/PdfSpoolFile.h"
#include "platform/PrintSpooler.h"
#include "platform/TempFileGuard.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

class CupsSpooler : public PrintSpooler {
public:
    // The library's file name as dlopen takes it.
    explicit CupsSpooler(std::string library = "libcups.so.2");
    ~CupsSpooler() override;

    bool PageSetupDlgA(PAGESETUPDLG* setup) override;
    HDC CreateDCA(const char* driver, const char* device, const char* output, const DEVMODEA* mode) override;
    HDC ResetDCA(HDC dc, const DEVMODEA* mode) override;
    int StartDocA(HDC dc, const DOCINFOA* info) override;
    int StartPage(HDC dc) override;
    int EndPage(HDC dc) override;
    int EndDoc(HDC dc) override;
    int AbortDoc(HDC dc) override;
    bool DeleteDC(HDC dc) override;
    std::string LastError() const override { return lastError_; }

    struct Library;  // the libcups calls used

private:
    // What a printer context of this spooler knows besides the context itself.
    struct Printer {
        std::string queue;  // the destination's name, without the instance
        PrinterMedia media;
        std::string title;
        TempFileGuard spoolFile;  // deletes it on SIGINT, SIGTERM, SIGHUP
        std::unique_ptr<PdfSpoolFile> spool;
        bool pageOpen = false;
    };

    const Library* Calls();  // loaded at the first call; nothing when it can't be
    Printer* Find(HDC dc);
    void Apply(HDC dc, Printer& printer, const DEVMODEA& mode);
    void DropJob(HDC dc, Printer& printer);
    int Fail(const std::string& reason);

    std::map<HDC, Printer> printers_;
    std::string lastError_;
    std::string libraryPath_;
    std::unique_ptr<Library> library_;
    std::string libraryError_;  // why it could not be loaded
};
