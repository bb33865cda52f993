#pragma once

// A print spooler that records every call and draws each job on a recording
// device context, for the tests of the printing code and of the documents
// that print. Installing one keeps every test away from a real printer.

#include "platform/DeviceContext.h"
#include "platform/PrintSpooler.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace printtest {

// No test of this binary, nor a program it runs, may reach a real printer.
const bool NO_MACHINE_PRINTER = [] {
    setenv("CUPS_SERVER", "/nonexistent/vantoric-no-cups.sock", 1);
    return true;
}();

class RecordingSpooler : public PrintSpooler {
public:
    RecordingSpooler()
    {
        mode.deviceName = "capture";
        mode.fields = DM_PRINTQUALITY | DM_YRESOLUTION;
        mode.printQuality = 150;
        mode.yResolution = 150;
    }

    bool PageSetupDlgA(PAGESETUPDLG* setup) override
    {
        ++pageSetupCalls;
        calls.push_back("PageSetupDlgA");
        seenSize = setup->structSize;
        seenFlags = setup->flags;
        if (noPrinter)
            return Fail("none");
        if (withMode)
            setup->devMode = std::make_shared<DEVMODEA>(mode);
        if (withNames)
            setup->devNames = std::make_shared<DEVNAMES>(DEVNAMES{"cups", "capture", ""});
        setup->marginLeft = setup->marginTop = setup->marginRight = setup->marginBottom = 1000;
        return true;
    }
    HDC CreateDCA(const char* driver, const char* device, const char* output, const DEVMODEA* devMode) override
    {
        calls.push_back(std::string("CreateDCA(") + driver + ", " + device + ", " + output + ", " +
                        (devMode ? "mode" : "null") + ")");
        if (createFails)
            return Fail("no context"), nullptr;
        dc = CreateRecordingDC(horzRes, vertRes);
        return dc;
    }
    HDC ResetDCA(HDC target, const DEVMODEA*) override
    {
        calls.push_back("ResetDCA");
        return target;
    }
    int StartDocA(HDC, const DOCINFOA* info) override
    {
        calls.push_back(std::string("StartDocA(") + (info->docName ? info->docName : "null") + ", " +
                        (info->output ? info->output : "null") + ")");
        return startDocFails ? Fail("no spool") : 1;
    }
    int StartPage(HDC) override
    {
        calls.push_back("StartPage");
        return startPages++ == startPageFailsAt ? Fail("no memory") : 1;
    }
    int EndPage(HDC) override
    {
        calls.push_back("EndPage");
        return endPages++ == endPageFailsAt ? Fail("disk full") : 1;
    }
    int EndDoc(HDC) override
    {
        calls.push_back("EndDoc");
        return endDocFails ? Fail("not accepting jobs") : 7;
    }
    int AbortDoc(HDC) override
    {
        calls.push_back("AbortDoc");
        return 1;
    }
    bool DeleteDC(HDC target) override
    {
        calls.push_back("DeleteDC");
        contextCalls = target->calls;
        return ::DeleteDC(target);
    }
    std::string LastError() const override { return reason; }

    int Fail(const std::string& why)
    {
        reason = why;
        return 0;
    }
    bool Called(const std::string& call) const
    {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    DEVMODEA mode;
    bool withMode = true;
    bool withNames = true;
    bool noPrinter = false;
    bool createFails = false;
    bool startDocFails = false;
    int startPageFailsAt = -1;  // which StartPage fails, counted from 0
    int endPageFailsAt = -1;
    bool endDocFails = false;
    int horzRes = 1000;
    int vertRes = 800;

    int pageSetupCalls = 0;
    uint32_t seenSize = 0;
    uint32_t seenFlags = 0;
    int startPages = 0;
    int endPages = 0;
    HDC dc = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> contextCalls;  // what was done on the context, kept when it is deleted
    std::string reason;
};

}  // namespace printtest
